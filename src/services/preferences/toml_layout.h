#pragma once

// Where things stand in the text of a TOML document: its statements (table headers and
// key/value lines) with their byte ranges, and the tables they build, so that an edit can
// touch one value or add one line and leave every other byte alone.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "services/preferences/toml_tree.h"

namespace quorex::preferences {

struct LayoutTable;

// One entry of an inline table, as written.
struct InlineEntry {
  std::vector<std::string> key;
  TomlSpan key_text;
  TomlSpan value;
  bool value_inline_table = false;
  std::vector<InlineEntry> inner;
};

struct LayoutEntry {
  enum class Kind { Value, Table, ArrayOfTables };
  std::string key;
  Kind kind = Kind::Value;
  TomlSpan value;      // Value: the value's text
  TomlSpan statement;  // Value: the whole lines of its key/value statement
  bool inline_table = false;
  std::vector<InlineEntry> inline_entries;
  std::unique_ptr<LayoutTable> table;
  std::vector<std::unique_ptr<LayoutTable>> elements;
};

struct LayoutTable {
  enum class Kind { Root, Header, Implicit, Dotted, ArrayElement };
  Kind kind = Kind::Root;
  std::vector<std::string> path;       // from the root
  std::vector<std::string> relative;   // Dotted: the key segments written in its owner's body
  std::vector<LayoutEntry> entries;    // in document order
  std::size_t line_insert = 0;         // where a new key line of this table goes

  LayoutEntry* find(std::string_view key);
};

struct LayoutStatement {
  TomlSpan lines;  // from the start of its first line to the end of its last, newline included
  std::vector<std::string> path;
  bool header = false;
};

struct LayoutDocument {
  std::string_view text;
  LayoutTable root;
  std::vector<LayoutStatement> statements;
  // The root holds no key lines but tables follow: new root keys need a blank line after.
  bool root_needs_gap = false;
};

// `text` must already have been accepted by parse_toml; a failure here means the two
// disagree and names the offset.
Result<LayoutDocument> scan_layout(std::string_view text);

// The end of the last statement of the table at `path` or of any table under it.
std::size_t end_of_subtree(const LayoutDocument& doc, const std::vector<std::string>& path);
bool has_prefix(const std::vector<std::string>& path, const std::vector<std::string>& prefix);

}  // namespace quorex::preferences
