#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "core/uuid.h"
#include "json/read.h"
#include "json/write.h"

namespace quorex::artifact_cache {

// A generation's UUID; its own type so that its JSON form belongs to the cache documents.
// Always written as 36 lower-case hyphenated characters.
struct GenerationId {
  Uuid uuid;

  static GenerationId random() { return {Uuid::random_v4()}; }
  // Any standard text form (see parse_uuid); the error names the length, group or character.
  static Result<GenerationId> parse(std::string_view text) {
    return parse_uuid(text).map([](const Uuid& uuid) { return GenerationId{uuid}; });
  }

  std::string to_string() const { return uuid.to_string(); }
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
