/*
 * Turns lists of tag entries into the bytes of a TIFF block. The tiff_ helpers make entries, a
 * TiffSpec sorts them into five directories, and tiff_block hands the spec to a TiffBuilder.
 * Building takes two passes: the first adds pointer entries and works out where the directories
 * start, the second writes them in that same order. The sizes counted in the first pass must match
 * the bytes written in the second, or the stored offsets point to the wrong place.
 */
#pragma once

// Builds TIFF structures holding EXIF fields for tests: IFD0 with its EXIF, GPS and
// interoperability directories and IFD1, in either byte order, any type code included.

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorex::testing {

struct TiffEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  // Written as it stands and not checked against units. For rationals it counts pairs, so units
  // holds twice as many items.
  std::uint32_t count = 0;
  // Element units, each a value and its width in bytes, written in the block's byte order.
  std::vector<std::pair<std::uint64_t, int>> units;
  // Written as the value word instead of the data's place, to make a lying entry.
  std::optional<std::uint32_t> forced_word;
};

// The terminating NUL is part of the count: "abc" gives count 4 and four one-byte units, which
// just fit in the value word.
inline TiffEntry tiff_ascii(std::uint16_t tag, const std::string& text) {
  TiffEntry e{tag, 2, static_cast<std::uint32_t>(text.size() + 1), {}, {}};
  for (const unsigned char c : text) e.units.emplace_back(c, 1);
  e.units.emplace_back(0, 1);
  return e;
}
inline TiffEntry tiff_bytes(std::uint16_t tag, std::uint16_t type, const std::string& bytes) {
  TiffEntry e{tag, type, static_cast<std::uint32_t>(bytes.size()), {}, {}};
  for (const unsigned char c : bytes) e.units.emplace_back(c, 1);
  return e;
}
inline TiffEntry tiff_undefined(std::uint16_t tag, const std::string& bytes) { return tiff_bytes(tag, 7, bytes); }
inline TiffEntry tiff_shorts(std::uint16_t tag, std::vector<std::uint16_t> values, std::uint16_t type = 3) {
  TiffEntry e{tag, type, static_cast<std::uint32_t>(values.size()), {}, {}};
  for (const auto v : values) e.units.emplace_back(v, 2);
  return e;
}
inline TiffEntry tiff_longs(std::uint16_t tag, std::vector<std::uint32_t> values, std::uint16_t type = 4) {
  TiffEntry e{tag, type, static_cast<std::uint32_t>(values.size()), {}, {}};
  for (const auto v : values) e.units.emplace_back(v, 4);
  return e;
}
inline TiffEntry tiff_rationals(std::uint16_t tag, std::vector<std::pair<std::uint32_t, std::uint32_t>> values,
                                std::uint16_t type = 5) {
  TiffEntry e{tag, type, static_cast<std::uint32_t>(values.size()), {}, {}};
  // One rational is two 4-byte units in a row, so even a single one takes 8 bytes and is stored
  // outside the entry.
  for (const auto& [n, d] : values) {
    e.units.emplace_back(n, 4);
    e.units.emplace_back(d, 4);
  }
  return e;
}
inline TiffEntry tiff_doubles(std::uint16_t tag, std::vector<double> values) {
  TiffEntry e{tag, 12, static_cast<std::uint32_t>(values.size()), {}, {}};
  // The bit pattern travels as an integer, so put can order its bytes like those of other values.
  for (const auto v : values) e.units.emplace_back(std::bit_cast<std::uint64_t>(v), 8);
  return e;
}
inline TiffEntry tiff_floats(std::uint16_t tag, std::vector<float> values) {
  TiffEntry e{tag, 11, static_cast<std::uint32_t>(values.size()), {}, {}};
  for (const auto v : values) e.units.emplace_back(std::bit_cast<std::uint32_t>(v), 4);
  return e;
}
// An entry whose type, count and value word are given as they are (an unknown type, a lie).
inline TiffEntry tiff_raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t word) {
  // With no units and the word set, neither the layout nor the writing pass reserves any data for
  // this entry.
  return TiffEntry{tag, type, count, {}, word};
}

struct TiffSpec {
  bool little_endian = true;
  std::vector<TiffEntry> ifd0;
  std::vector<TiffEntry> exif;     // pointed to from IFD0 by tag 34665 when not empty
  std::vector<TiffEntry> gps;      // tag 34853
  std::vector<TiffEntry> interop;  // tag 40965 in the EXIF directory
  std::vector<TiffEntry> ifd1;     // linked after IFD0 when not empty
};

class TiffBuilder {
 public:
  explicit TiffBuilder(bool little) : little_(little) {}

  std::string build(TiffSpec spec) {
    // Pointers take placeholder words first; offsets are known after layout.
    if (!spec.interop.empty()) spec.exif.push_back(tiff_longs(40965, {0}));
    // The interop pointer has to be in the EXIF list before this test: a spec with interop entries
    // alone still gets an EXIF directory, and so a pointer in IFD0. Pointers go at the end of the
    // list, and entries are not sorted by tag.
    if (!spec.exif.empty()) spec.ifd0.push_back(tiff_longs(34665, {0}));
    if (!spec.gps.empty()) spec.ifd0.push_back(tiff_longs(34853, {0}));
    std::vector<std::vector<TiffEntry>*> order{&spec.ifd0, &spec.exif, &spec.gps, &spec.interop, &spec.ifd1};
    std::vector<std::uint32_t> offsets;
    // The header takes 8 bytes. If IFD0 has one entry with 10 bytes of outside data, the next
    // directory starts at 8 + 2 + 12 + 4 + 10 = 36.
    std::uint32_t at = 8;
    for (auto* ifd : order) {
      // An empty directory keeps its slot with offset 0, so the fixed indexes below stay valid and
      // a missing IFD1 gives a zero link.
      offsets.push_back(ifd->empty() ? 0 : at);
      if (!ifd->empty()) at += size_of(*ifd);
    }
    auto point = [](std::vector<TiffEntry>& ifd, std::uint16_t tag, std::uint32_t offset) {
      for (auto& e : ifd) {
        // Only a single zero LONG is filled in. An entry a test supplies with the same tag but
        // another value, or one from tiff_raw, keeps what it was given.
        if (e.tag == tag && e.type == 4 && e.units.size() == 1 && e.units[0].first == 0) e.units[0].first = offset;
      }
    };
    point(spec.ifd0, 34665, offsets[1]);
    point(spec.ifd0, 34853, offsets[2]);
    point(spec.exif, 40965, offsets[3]);

    // The explicit length keeps the NUL inside the literal; without it the string would end there.
    out_ = little_ ? std::string("II*\0", 4) : std::string("MM\0*", 4);
    put(8, 4);
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order[i]->empty()) continue;
      const std::uint32_t next = i == 0 ? offsets[4] : 0;
      write_ifd(*order[i], offsets[i], next);
    }
    return out_;
  }

 private:
  static std::uint32_t data_size(const TiffEntry& e) {
    std::uint32_t size = 0;
    for (const auto& unit : e.units) size += static_cast<std::uint32_t>(unit.second);
    return size;
  }
  // Must follow the same rules as write_ifd. One entry with 5 data bytes gives 2 + 12 + 4 + 5 + 1
  // = 24, the last byte being padding to an even length.
  static std::uint32_t size_of(const std::vector<TiffEntry>& ifd) {
    std::uint32_t size = 2 + 12 * static_cast<std::uint32_t>(ifd.size()) + 4;
    for (const auto& e : ifd) {
      const auto d = data_size(e);
      if (!e.forced_word && d > 4) size += d + (d & 1);
    }
    return size;
  }

  void put(std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
      // For 0x1234 in two bytes, little-endian shifts by 0 then 8 and writes 34 12; big-endian
      // shifts by 8 then 0 and writes 12 34.
      const int shift = 8 * (little_ ? i : width - 1 - i);
      out_ += static_cast<char>((value >> shift) & 0xFF);
    }
  }

  void put_units(const TiffEntry& e, std::string& into) {
    std::string saved;
    // put can only append to out_, so the real output is set aside while the units are written and
    // swapped back afterwards.
    saved.swap(out_);
    for (const auto& [value, width] : e.units) put(value, width);
    into += out_;
    out_.swap(saved);
  }

  void write_ifd(const std::vector<TiffEntry>& ifd, std::uint32_t offset, std::uint32_t next) {
    std::uint32_t data_at = offset + 2 + 12 * static_cast<std::uint32_t>(ifd.size()) + 4;
    std::string data;
    put(ifd.size(), 2);
    for (const auto& e : ifd) {
      put(e.tag, 2);
      put(e.type, 2);
      put(e.count, 4);
      if (e.forced_word) {
        put(*e.forced_word, 4);
        continue;
      }
      std::string bytes;
      put_units(e, bytes);
      if (bytes.size() <= 4) {
        // Short values sit at the start of the word in either byte order: a big-endian SHORT of 1
        // becomes 00 01 00 00.
        out_ += bytes + std::string(4 - bytes.size(), '\0');
      } else {
        // The offset must be taken before the bytes are appended, while data.size() is still where
        // they will begin.
        put(data_at + data.size(), 4);
        data += bytes;
        if (bytes.size() & 1) data += '\0';
      }
    }
    // The link comes before the data because data_at already counts its 4 bytes.
    put(next, 4);
    out_ += data;
  }

  bool little_;
  std::string out_;
};

inline std::string tiff_block(TiffSpec spec) {
  const bool little = spec.little_endian;
  return TiffBuilder(little).build(std::move(spec));
}

}  // namespace quorex::testing
