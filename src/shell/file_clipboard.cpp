/*
 * Translates a list of files into the clipboard's text formats and back. Writing produces all the
 * texts in one pass; reading has one parser for each file-list format, both relying on
 * uri_list_paths() to keep just the local files.
 */
#include "shell/file_clipboard.h"

#include "shell/file_urls.h"

namespace quorex::shell {

ClipboardFileTexts clipboard_file_texts(const ClipboardFileList& list) {
  ClipboardFileTexts texts;
  texts.gnome_copied_files = list.operation == FileClipboardOperation::Cut ? "cut" : "copy";
  for (std::size_t i = 0; i < list.paths.size(); ++i) {
    const std::string url = path_to_file_url(list.paths[i]);
    texts.gnome_copied_files += '\n';
    texts.gnome_copied_files += url;
    texts.uri_list += url;
    texts.uri_list += "\r\n";
    if (i > 0) texts.plain_text += '\n';
    texts.plain_text += list.paths[i];
  }
  return texts;
}

std::optional<ClipboardFileList> parse_gnome_copied_files(std::string_view text) {
  auto end = text.find('\n');
  std::string_view first = text.substr(0, end);
  if (first.ends_with('\r')) first.remove_suffix(1);
  ClipboardFileList list;
  if (first == "cut") {
    list.operation = FileClipboardOperation::Cut;
  } else if (first != "copy") {
    return std::nullopt;
  }
  // The word alone, without a line after it, names no files.
  if (end == std::string_view::npos) return std::nullopt;
  list.paths = uri_list_paths(text.substr(end + 1));
  if (list.paths.empty()) return std::nullopt;
  return list;
}

std::optional<ClipboardFileList> parse_uri_list_files(std::string_view uri_list, std::optional<std::string_view> kde_cut) {
  ClipboardFileList list;
  list.paths = uri_list_paths(uri_list);
  if (list.paths.empty()) return std::nullopt;
  // Only the first character is looked at, so a marker with a trailing newline or NUL still means
  // a cut. Without a marker the list stays a copy.
  if (kde_cut && kde_cut->starts_with('1')) list.operation = FileClipboardOperation::Cut;
  return list;
}

}  // namespace quorex::shell
