#pragma once

// Tag writes and embedded covers of audio files, through TagLib.

#include <concepts>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "json/json.h"
#include "services/files/path_argument.h"

namespace quorex::media {

struct WriteAudioCoverInput {
  std::string mime_type;
  std::string data_base64;
};

template <std::same_as<WriteAudioCoverInput> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("WriteAudioCoverInput", json::required("mimeType", &T::mime_type),
                         json::required("dataBase64", &T::data_base64));
}

// Absent: pictures unchanged; null: front and back covers removed; a record: replaced by it.
struct CoverArtChoice {
  enum class State { unchanged, remove, replace };
  State state = State::unchanged;
  WriteAudioCoverInput cover{};
};

struct WriteAudioTagsInput {
  std::string path;
  std::map<std::string, std::string> fields;
  CoverArtChoice cover_art;
};

inline Status check_absolute_paths(const WriteAudioTagsInput& input) { return files::check_absolute_path(input.path); }

struct EmbeddedAudioCover {
  std::string mime_type;
  std::string data_base64;
};

template <std::same_as<EmbeddedAudioCover> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("EmbeddedAudioCover", json::required("mime_type", &T::mime_type),
                         json::required("data_base64", &T::data_base64));
}

inline constexpr std::size_t kMaxCoverBytes = 8 * 1024 * 1024;

// The positions, ascending, of the front (3) and back (4) covers among a tag's pictures,
// given by their attached-picture types in tag order.
std::vector<std::size_t> cover_picture_positions(const std::vector<int>& picture_types);

// Writes `fields` and the cover choice into the file. The file is edited in memory, written
// to a synced temporary sibling and renamed over it, and writes to one path take turns, so
// a failed or concurrent save never leaves the audio damaged.
Status write_audio_tags(const WriteAudioTagsInput& input);

// The picture to show for the file, or none.
Result<std::optional<EmbeddedAudioCover>> read_embedded_audio_cover(const std::string& path);

std::string encode_base64(std::string_view bytes);

}  // namespace quorex::media

namespace quorex::json {

// `coverArt` may be left out of the object form only: the array form takes all three.
template <>
struct Reader<media::WriteAudioTagsInput> : ReaderBase<media::WriteAudioTagsInput> {
  using T = media::WriteAudioTagsInput;
  static constexpr std::string_view expected = "struct WriteAudioTagsInput";
  template <class S>
  static Result<T, ReadError> read_from(S source) {
    static const auto objects =
        record<T>("WriteAudioTagsInput", required("path", &T::path), required("fields", &T::fields),
                  defaulted("coverArt", &T::cover_art));
    static const auto arrays =
        record<T>("WriteAudioTagsInput", required("path", &T::path), required("fields", &T::fields),
                  required("coverArt", &T::cover_art));
    return source.record(
        expected, true, [](auto& map) { return objects.read_object(map); },
        [](auto& seq) { return arrays.read_array(seq, expected); });
  }
};

template <>
struct Reader<media::CoverArtChoice> : ReaderBase<media::CoverArtChoice> {
  template <class S>
  static Result<media::CoverArtChoice, ReadError> read_from(S source) {
    if (QX_TRY(source.take_null())) return media::CoverArtChoice{media::CoverArtChoice::State::remove, {}};
    return media::CoverArtChoice{media::CoverArtChoice::State::replace,
                                 QX_TRY(read_with<media::WriteAudioCoverInput>(source))};
  }
};

}  // namespace quorex::json
