#include "services/metadata/png_text.h"

#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_bytes.h"
#include "core/io_error.h"
#include "core/utf8.h"
#include "platform/linux/unique_fd.h"

namespace quorex::metadata {
namespace {

// Bounds what one chunk, a decompressed text included, may allocate.
constexpr png_alloc_size_t kChunkLimit = png_alloc_size_t{8} << 20;

struct InternationalText {
  std::string key;
  std::string text;
};

// Everything libpng's callbacks touch. A libpng error jumps out of them with longjmp, so no
// callback holds an object with a destructor where it can raise one.
struct PngInput {
  std::string_view bytes;
  std::size_t at = 0;
  char message[256] = {};
  std::vector<InternationalText> international;
};

void on_error(png_structp png, png_const_charp message) {
  auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
  std::snprintf(input->message, sizeof input->message, "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, png_size_t length) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  if (length > input->bytes.size() - input->at) png_error(png, "unexpected end of file");
  std::memcpy(out, input->bytes.data() + input->at, length);
  input->at += length;
}

constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";
// What the chunks before the image data may hold in all; ancillary chunks past it are left out.
constexpr std::size_t kPrefixLimit = std::size_t{32} << 20;

std::uint32_t big_endian_32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// libpng sizes a chunk's buffer from the length the chunk claims, before it reads a byte of
// it: every chunk before the image data must fit in what follows its header.
Status check_chunk_lengths(std::string_view bytes) {
  if (!bytes.starts_with(kSignature)) return {};
  for (std::size_t at = kSignature.size(); bytes.size() - at >= 8;) {
    const std::uint32_t length = big_endian_32(bytes.data() + at);
    if (bytes.substr(at + 4, 4) == "IDAT") return {};
    const std::size_t left = bytes.size() - at - 8;
    // What libpng itself says once it finds the bytes missing.
    if (length > left) return fail("unexpected end of file");
    at += 8 + std::size_t{length} + std::min<std::size_t>(4, left - length);
  }
  return {};
}

// Reads up to `size` bytes; fewer only at the end of the file. The system's errno on failure.
Result<std::size_t, int> read_up_to(int fd, char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return tl::unexpected(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// The bytes of a PNG file that libpng reads for its summary: the signature, every chunk
// before the image data and that chunk's header. Ancillary chunks longer than the chunk
// limit, or past the prefix limit, are skipped unread; the read ends where the file does.
Result<std::string, int> read_png_prefix(int fd) {
  std::string prefix(kSignature.size(), '\0');
  prefix.resize(QX_TRY(read_up_to(fd, prefix.data(), prefix.size())));
  if (prefix != kSignature) return prefix;
  while (true) {
    char header[8];
    const std::size_t got = QX_TRY(read_up_to(fd, header, sizeof header));
    prefix.append(header, got);
    if (got < sizeof header || std::string_view(header + 4, 4) == "IDAT") return prefix;
    const std::size_t rest = std::size_t{big_endian_32(header)} + 4;  // data and CRC
    const bool ancillary = (static_cast<unsigned char>(header[4]) & 0x20) != 0;
    if (ancillary && (rest - 4 > kChunkLimit || prefix.size() + rest > kPrefixLimit)) {
      prefix.resize(prefix.size() - sizeof header);
      if (::lseek(fd, static_cast<off_t>(rest), SEEK_CUR) < 0) return tl::unexpected(errno);
      continue;
    }
    if (rest - 4 > kChunkLimit) return prefix;
    const std::size_t start = prefix.size();
    prefix.resize(start + rest);
    const std::size_t read = QX_TRY(read_up_to(fd, prefix.data() + start, rest));
    prefix.resize(start + read);
    if (read < rest) return prefix;
  }
}

std::string latin1_to_utf8(const char* text, std::size_t length) {
  return quorex::latin1_to_utf8(std::string_view(text, length));
}

// The zlib stream, or none when it is broken, cut short or inflates past the chunk limit.
std::optional<std::string> inflated(std::string_view data) {
  z_stream stream{};
  if (::inflateInit(&stream) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  int status = Z_OK;
  while (status == Z_OK) {
    if (out.size() == kChunkLimit) break;
    const std::size_t filled = out.size();
    out.resize(std::min<std::size_t>(kChunkLimit, std::max<std::size_t>(filled * 2, 4096)));
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + filled);
    stream.avail_out = static_cast<uInt>(out.size() - filled);
    status = ::inflate(&stream, Z_NO_FLUSH);
    out.resize(out.size() - stream.avail_out);
    if (status == Z_BUF_ERROR && stream.avail_in > 0) status = Z_OK;
  }
  ::inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

// iTXt chunks come here instead of to libpng, which drops a chunk whose text does not inflate:
// such a chunk keeps its keyword with an empty text. A malformed chunk is left out.
int on_unknown_chunk(png_structp png, png_unknown_chunkp chunk) {
  if (std::memcmp(chunk->name, "iTXt", 4) != 0) return 0;
  try {
    auto* input = static_cast<PngInput*>(png_get_user_chunk_ptr(png));
    std::string_view rest(reinterpret_cast<const char*>(chunk->data), chunk->size);
    const auto key_end = rest.find('\0');
    if (key_end == 0 || key_end == std::string_view::npos || key_end > 79 || rest.size() < key_end + 3) return 1;
    const std::string_view key = rest.substr(0, key_end);
    const unsigned char compressed = static_cast<unsigned char>(rest[key_end + 1]);
    const unsigned char method = static_cast<unsigned char>(rest[key_end + 2]);
    rest.remove_prefix(key_end + 3);
    for (int skip = 0; skip < 2; ++skip) {  // language tag, translated keyword
      const auto end = rest.find('\0');
      if (end == std::string_view::npos) return 1;
      rest.remove_prefix(end + 1);
    }
    std::string text;
    if (compressed == 0) {
      text = to_utf8_lossy(rest);
    } else if (compressed == 1) {
      const auto plain = method == 0 ? inflated(rest) : std::nullopt;
      if (plain) text = to_utf8_lossy(*plain);
    } else {
      return 1;
    }
    input->international.push_back({latin1_to_utf8(key.data(), key.size()), std::move(text)});
    return 1;
  } catch (...) {
    return -1;
  }
}

// Kept apart so that no object with a destructor lives in the frame setjmp returns to.
bool read_info(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

struct PngReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReadStructs() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

const char* bit_depth_name(int depth) {
  switch (depth) {
    case 1: return "One";
    case 2: return "Two";
    case 4: return "Four";
    case 8: return "Eight";
    case 16: return "Sixteen";
    default: return nullptr;
  }
}

const char* color_type_name(int type) {
  switch (type) {
    case PNG_COLOR_TYPE_GRAY: return "Grayscale";
    case PNG_COLOR_TYPE_RGB: return "Rgb";
    case PNG_COLOR_TYPE_PALETTE: return "Indexed";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "GrayscaleAlpha";
    case PNG_COLOR_TYPE_RGB_ALPHA: return "Rgba";
    default: return nullptr;
  }
}

}  // namespace

Result<MetadataMap> read_png_summary(const std::filesystem::path& path) {
  const std::string shown = to_utf8_lossy(path.native());
  auto opened = open_file_for_reading(path);
  if (!opened) return fail("Failed to open PNG file " + shown + ": " + io_error_text(opened.error()));
  platform::UniqueFd fd(*opened);
  auto prefix = read_png_prefix(fd.get());
  if (!prefix) return fail("Failed to read PNG info from " + shown + ": " + io_error_text(prefix.error()));
  auto summary = read_png_summary_bytes(*prefix);
  if (!summary) return fail("Failed to read PNG info from " + shown + ": " + summary.error());
  return summary;
}

Result<MetadataMap> read_png_summary_bytes(std::string_view bytes) {
  QX_TRY_VOID(check_chunk_lengths(bytes));
  auto input = std::make_unique<PngInput>();
  input->bytes = bytes;
  PngReadStructs structs;
  structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, input.get(), on_error, on_warning);
  if (structs.png != nullptr) structs.info = png_create_info_struct(structs.png);
  if (structs.info == nullptr) return fail("out of memory");
  png_set_read_fn(structs.png, input.get(), on_read);
  // No pixels are decoded, so any size the format allows is read.
  png_set_user_limits(structs.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_malloc_max(structs.png, kChunkLimit);
  png_set_benign_errors(structs.png, 1);
  png_set_keep_unknown_chunks(structs.png, PNG_HANDLE_CHUNK_ALWAYS, reinterpret_cast<png_const_bytep>("iTXt"), 1);
  png_set_read_user_chunk_fn(structs.png, input.get(), on_unknown_chunk);
  if (!read_info(structs.png, structs.info)) return fail(std::string(input->message));

  MetadataMap fields;
  png_textp texts = nullptr;
  const int count = png_get_text(structs.png, structs.info, &texts, nullptr);
  const auto take = [&](auto&& wanted, auto&& value_of) {
    for (int i = 0; i < count; ++i) {
      if (!wanted(texts[i].compression)) continue;
      fields.insert_or_assign(latin1_to_utf8(texts[i].key, std::strlen(texts[i].key)), value_of(texts[i]));
    }
  };
  const auto latin1_value = [](const png_text& t) { return latin1_to_utf8(t.text, t.text_length); };
  take([](int c) { return c == PNG_TEXT_COMPRESSION_NONE; }, latin1_value);
  take([](int c) { return c == PNG_TEXT_COMPRESSION_zTXt; }, latin1_value);
  for (auto& text : input->international) fields.insert_or_assign(std::move(text.key), std::move(text.text));

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  png_get_IHDR(structs.png, structs.info, &width, &height, &bit_depth, &color_type, nullptr, nullptr, nullptr);
  fields.insert_or_assign("Width", std::to_string(width));
  fields.insert_or_assign("Height", std::to_string(height));
  if (const char* name = bit_depth_name(bit_depth)) fields.insert_or_assign("BitDepth", name);
  if (const char* name = color_type_name(color_type)) fields.insert_or_assign("ColorType", name);
  return fields;
}

}  // namespace quorex::metadata
