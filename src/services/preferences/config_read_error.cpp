#include "services/preferences/config_read_error.h"

#include <algorithm>

#include <fmt/format.h>

namespace quorex::preferences {

ConfigReadError& ConfigReadError::passing(const std::string& key, TomlSpan where) {
  if (!span) span = where;
  keys.insert(keys.begin(), key);
  return *this;
}

ConfigReadError& ConfigReadError::at(TomlSpan where) {
  if (!span) span = where;
  return *this;
}

namespace {

std::size_t code_points(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string render_at(TomlSpan span, std::string_view message, std::string_view text) {
  std::size_t begin = std::min(span.begin, text.size());
  std::size_t line_start = text.rfind('\n', begin == 0 ? std::string_view::npos : begin - 1);
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  if (begin == 0) line_start = 0;
  std::size_t line_end = text.find('\n', begin);
  if (line_end == std::string_view::npos) line_end = text.size();
  std::string_view line = text.substr(line_start, line_end - line_start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

  std::size_t line_number = static_cast<std::size_t>(std::count(text.begin(), text.begin() + begin, '\n')) + 1;
  std::size_t column = code_points(text.substr(line_start, begin - line_start)) + 1;
  std::size_t end = std::clamp(span.end, begin, line_start + line.size());
  std::size_t carets = std::max<std::size_t>(1, code_points(text.substr(begin, end - begin)));
  std::string gutter(fmt::formatted_size("{}", line_number), ' ');
  return fmt::format("TOML parse error at line {}, column {}\n{} |\n{} | {}\n{} | {}{}\n{}", line_number, column,
                     gutter, line_number, line, gutter, std::string(column - 1, ' '), std::string(carets, '^'),
                     message);
}

}  // namespace

std::string render_config_error(const ConfigReadError& error, std::string_view text) {
  if (error.span) return render_at(*error.span, error.message, text);
  std::string path;
  for (const auto& key : error.keys) {
    if (!path.empty()) path += '.';
    path += key;
  }
  if (path.empty()) return error.message;
  return fmt::format("{}\nin `{}`", error.message, path);
}

std::string render_syntax_error(const TomlSyntaxError& error, std::string_view text) {
  return render_at(error.span, error.message, text);
}

}  // namespace quorex::preferences
