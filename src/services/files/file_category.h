#pragma once

#include <cstdint>
#include <string_view>

namespace quorex::files {

// The kind of a file by its extension; the order matters: the media kinds come first.
enum class FileCategory : std::uint8_t { image, video, audio, document, plain_text, code, archive, folder, unknown };

// Never yields `folder`, which only labels folders.
FileCategory classify_file_category(std::string_view path);

std::string_view file_category_label(FileCategory category);

// The label filters compare an entry's "type" with: "Folder" for a folder, else the label of
// the name's category.
std::string_view entry_kind_label(std::string_view name, bool is_dir);

inline bool is_media_category(FileCategory category) { return category <= FileCategory::audio; }

}  // namespace quorex::files
