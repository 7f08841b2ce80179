#pragma once

// Edits a TOML document in place: values the patch names are replaced inside their spans,
// missing keys are added to their tables and missing tables appended; every other byte of
// the text (comments, blank lines, order, keys the patch does not name) stays as it was.

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "services/preferences/toml_tree.h"

namespace quorex::preferences {

struct TomlPatchEntry;

// A table to merge into the document's table of the same key.
struct TomlPatch {
  std::vector<TomlPatchEntry> entries;
  // The table mirrors the record: keys of the document's table that it lacks are removed.
  bool exact = false;
  // Keys the record holds no value for: removed from the document when present.
  std::vector<std::string> absent;
};

struct TomlPatchEntry {
  std::string key;
  bool is_table = false;
  TomlNode value;   // when !is_table: a plain value, array or inline table
  TomlPatch table;  // when is_table
};

// `text` must already have been accepted by parse_toml.
Result<std::string> apply_toml_patch(std::string_view text, const TomlPatch& root);

}  // namespace quorex::preferences
