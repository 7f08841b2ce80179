/*
 * Derives duration, average bitrate, sample rate and channel count by hopping from one frame
 * header to the next, without decoding any audio. The reader skips a leading ID3v2 tag, then adds
 * each frame's length to the offset until a header fails its checks or the file ends. Headers come
 * through a sliding 64 KiB window. Rate and channels are taken from the first accepted frame;
 * samples and bytes are summed over all accepted ones.
 */
#include "services/media/adts_properties.h"

#include <array>
#include <fstream>
#include <vector>

namespace quorex::media {
namespace {

// Indexed by the header's four-bit rate field, so 4 gives 44100; indexes 13 to 15 lie past the end
// and stop the walk.
constexpr std::array<std::uint32_t, 13> kSampleRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                      22050, 16000, 12000, 11025, 8000,  7350};

// Reads the file through one window, so a header costs a read only when it leaves the window.
class Window {
 public:
  explicit Window(const std::filesystem::path& path) : in_(path, std::ios::binary) {}
  bool ok() const { return bool(in_); }

  // `n` bytes at `offset`, or null past the end.
  const std::uint8_t* at(std::uint64_t offset, std::size_t n) {
    if (offset < base_ || offset + n > base_ + data_.size()) {
      // A read that reached the end of the file leaves the stream failed, and the seek would then
      // do nothing.
      in_.clear();
      in_.seekg(std::streamoff(offset));
      data_.resize(kSize);
      in_.read(reinterpret_cast<char*>(data_.data()), std::streamsize(kSize));
      data_.resize(std::size_t(in_.gcount()));
      base_ = offset;
      if (data_.size() < n) return nullptr;
    }
    return data_.data() + (offset - base_);
  }

 private:
  static constexpr std::size_t kSize = 64 * 1024;
  std::ifstream in_;
  std::vector<std::uint8_t> data_;
  std::uint64_t base_ = 0;
};

}  // namespace

std::optional<AdtsProperties> read_adts_properties(const std::filesystem::path& path) {
  Window file(path);
  if (!file.ok()) return std::nullopt;
  std::uint64_t offset = 0;
  if (const auto* id3 = file.at(0, 10); id3 && id3[0] == 'I' && id3[1] == 'D' && id3[2] == '3') {
    // Four bytes of seven bits each: 00 00 02 01 is 257, so audio starts at 267, or at 277 when
    // the footer flag is set.
    const std::uint64_t size = std::uint64_t(id3[6] & 0x7f) << 21 | std::uint64_t(id3[7] & 0x7f) << 14 |
                               std::uint64_t(id3[8] & 0x7f) << 7 | std::uint64_t(id3[9] & 0x7f);
    offset = 10 + size + ((id3[5] & 0x10) ? 10 : 0);
  }
  AdtsProperties out;
  std::uint64_t samples = 0, bytes = 0;
  while (const auto* h = file.at(offset, 7)) {
    // Sync word, then layer 0.
    if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0) break;
    const unsigned rate_index = (h[2] >> 2) & 0x0F;
    const std::uint32_t frame_length = std::uint32_t(h[3] & 0x03) << 11 | std::uint32_t(h[4]) << 3 | (h[5] >> 5);
    // A length below the header's own 7 bytes is refused; a zero would keep the loop on one offset
    // for ever.
    if (rate_index >= kSampleRates.size() || frame_length < 7) break;
    if (samples == 0) {
      out.sample_rate = kSampleRates[rate_index];
      const unsigned config = unsigned(h[2] & 0x01) << 2 | (h[3] >> 6);
      out.channels = config == 7 ? 8 : config;
    }
    samples += 1024u * ((h[6] & 0x03) + 1u);
    bytes += frame_length;
    offset += frame_length;
  }
  if (samples == 0 || out.sample_rate == 0) return std::nullopt;
  // 100 frames at 44100 Hz are 102400 samples, or 2321 ms; bits per millisecond equal kilobits per
  // second.
  out.duration_ms = samples * 1000 / out.sample_rate;
  if (out.duration_ms > 0) out.bitrate_kbps = std::uint32_t(bytes * 8 / out.duration_ms);
  return out;
}

}  // namespace quorex::media
