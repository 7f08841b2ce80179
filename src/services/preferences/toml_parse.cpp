/*
 * Parses text with toml++ and copies the result into the project's own TomlNode tree, in document
 * order and with byte spans. parse_toml first indexes the line starts in Positions, then lets
 * Converter recurse through the library's nodes, asking Positions to translate each source region.
 * The same index places syntax errors.
 */
#include <algorithm>
#include <tuple>

#include <toml++/toml.h>

#include "services/preferences/toml_tree.h"

namespace quorex::preferences {

namespace {

// toml++ counts columns in code points, 1-based; the tree holds byte offsets.
class Positions {
 public:
  explicit Positions(std::string_view text) : text_(text) {
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') line_starts_.push_back(i + 1);
    }
  }

  // Walks from the line's start one code point per column. In `é = 1` column 3 is the equals sign,
  // at byte offset 3, because the first letter takes two bytes. The walk stops at a newline or the
  // end of the text, so a column that is too large stays on its line.
  std::size_t offset(const toml::source_position& at) const {
    if (at.line == 0) return 0;
    std::size_t line = std::min<std::size_t>(at.line, line_starts_.size()) - 1;
    std::size_t pos = line_starts_[line];
    for (std::size_t column = 1; column < at.column && pos < text_.size() && text_[pos] != '\n'; ++column) {
      pos = next_code_point(pos);
    }
    return pos;
  }

  TomlSpan span(const toml::source_region& region) const {
    std::size_t begin = offset(region.begin);
    std::size_t end = std::max(begin, offset(region.end));
    return {begin, end};
  }

 private:
  // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so they are passed along with the byte
  // that leads it.
  std::size_t next_code_point(std::size_t pos) const {
    ++pos;
    while (pos < text_.size() && (static_cast<unsigned char>(text_[pos]) & 0xC0) == 0x80) ++pos;
    return pos;
  }

  std::string_view text_;
  std::vector<std::size_t> line_starts_;
};

bool is_header_table(const toml::node& node) {
  const auto* table = node.as_table();
  return table != nullptr && !table->is_inline();
}

class Converter {
 public:
  Converter(std::string_view text, const Positions& positions) : text_(text), positions_(positions) {}

  TomlNode convert(const toml::node& node) const {
    TomlNode out;
    out.span = positions_.span(node.source());
    if (const auto* table = node.as_table()) {
      out.kind = table->is_inline() ? TomlKind::InlineTable : TomlKind::Table;
      for (const auto& [key, value] : *table) {
        TomlEntry entry{std::string(key.str()), positions_.span(key.source()), convert(value)};
        out.entries.push_back(std::move(entry));
      }
      // The library keeps keys sorted; the readers walk them as the document holds them.
      std::stable_sort(out.entries.begin(), out.entries.end(), [](const TomlEntry& a, const TomlEntry& b) {
        // Entries with equal spans keep the library's order, as the sort is stable.
        return std::tie(a.key_span.begin, a.key_span.end) < std::tie(b.key_span.begin, b.key_span.end);
      });
    } else if (const auto* array = node.as_array()) {
      // `[{ a = 1 }]` stays a plain Array because its element is inline, and so does an empty
      // array, for which all_of alone would be true.
      bool of_tables = !array->empty() && std::all_of(array->begin(), array->end(), is_header_table);
      out.kind = of_tables ? TomlKind::ArrayOfTables : TomlKind::Array;
      for (const auto& element : *array) out.elements.push_back(convert(element));
    } else if (const auto* s = node.as_string()) {
      out.kind = TomlKind::String;
      out.text = s->get();
    } else if (const auto* i = node.as_integer()) {
      out.kind = TomlKind::Integer;
      out.integer = i->get();
    } else if (const auto* f = node.as_floating_point()) {
      out.kind = TomlKind::Float;
      out.number = f->get();
    } else if (const auto* b = node.as_boolean()) {
      out.kind = TomlKind::Boolean;
      out.boolean = b->get();
    } else {
      out.kind = TomlKind::Datetime;
      // Dates, times and date-times keep their source spelling, which render_inline later writes
      // back unchanged.
      out.text = std::string(text_.substr(out.span.begin, out.span.end - out.span.begin));
    }
    return out;
  }

 private:
  std::string_view text_;
  const Positions& positions_;
};

}  // namespace

Result<TomlNode, TomlSyntaxError> parse_toml(std::string_view text) {
  // Built outside the try block so that the handler can still turn the error's position into an
  // offset.
  Positions positions(text);
  try {
    toml::table table = toml::parse(text);
    TomlNode root = Converter(text, positions).convert(table);
    root.span = {0, 0};
    return root;
  } catch (const toml::parse_error& error) {
    std::size_t at = positions.offset(error.source().begin);
    // Marks one byte, or none at the end of the text: in 10 bytes, an error at 4 gives {4, 5} and
    // one at 10 gives {10, 10}.
    return fail(TomlSyntaxError{std::string(error.description()), {at, std::min(at + 1, text.size())}});
  } catch (const std::exception& error) {
    return fail(TomlSyntaxError{error.what(), {0, 0}});
  }
}

}  // namespace quorex::preferences
