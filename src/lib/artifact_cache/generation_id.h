#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "json/read.h"
#include "json/write.h"

namespace quorex::artifact_cache {

// The 16 bytes of a generation's UUID. Always written as 36 lower-case hyphenated characters.
struct GenerationId {
  std::array<std::uint8_t, 16> bytes{};

  // A random version-4 UUID.
  static GenerationId random();
  // The hyphenated, 32-digit, braced and "urn:uuid:" forms, in either letter case. The error
  // names the length, group or character at fault.
  static Result<GenerationId> parse(std::string_view text);

  std::string to_string() const;
  friend bool operator==(const GenerationId&, const GenerationId&) = default;
};

}  // namespace quorex::artifact_cache

namespace quorex::json {

template <>
struct Reader<artifact_cache::GenerationId> : ReaderBase<artifact_cache::GenerationId> {
  static constexpr std::string_view expected = "a formatted UUID string";
  template <class S>
  static Result<artifact_cache::GenerationId, ReadError> read_from(S source) {
    auto text = QX_TRY(source.string(expected));
    auto id = artifact_cache::GenerationId::parse(text);
    if (!id) return fail(ReadError{"UUID parsing failed: " + id.error()});
    return *id;
  }
};

template <>
struct Write<artifact_cache::GenerationId> {
  static Status write(Writer& w, const artifact_cache::GenerationId& id) {
    w.string(id.to_string());
    return {};
  }
};

}  // namespace quorex::json
