#include "services/preferences/toml_editor.h"

#include <algorithm>
#include <map>
#include <set>

#include "services/preferences/toml_layout.h"
#include "services/preferences/toml_text.h"

namespace quorex::preferences {

namespace {

std::string dotted_key(const std::vector<std::string>& path) {
  std::string out;
  for (const auto& segment : path) {
    if (!out.empty()) out += '.';
    out += toml_key(segment);
  }
  return out;
}

std::vector<std::string> joined(std::vector<std::string> path, const std::string& key) {
  path.push_back(key);
  return path;
}

const TomlPatchEntry* find_entry(const TomlPatch& patch, std::string_view key) {
  for (const auto& entry : patch.entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

bool drops(const TomlPatch& patch, std::string_view key) {
  return patch.exact || std::find(patch.absent.begin(), patch.absent.end(), key) != patch.absent.end();
}

std::string table_inline(const TomlPatch& patch);

std::string entry_inline(const TomlPatchEntry& entry) {
  return entry.is_table ? table_inline(entry.table) : render_inline(entry.value);
}

std::string table_inline(const TomlPatch& patch) {
  if (patch.entries.empty()) return "{}";
  std::string out = "{ ";
  for (std::size_t i = 0; i < patch.entries.size(); ++i) {
    if (i > 0) out += ", ";
    out += toml_key(patch.entries[i].key) + " = " + entry_inline(patch.entries[i]);
  }
  return out + " }";
}

// One value's text in the form render_inline gives it, so that a value written otherwise
// but equal to the record's is left as the user wrote it.
std::string canonical(std::string_view value_text) {
  std::string document = "v = ";
  document.append(value_text);
  document += '\n';
  auto parsed = parse_toml(document);
  if (!parsed || parsed->entries.size() != 1) return std::string(value_text);
  return render_inline(parsed->entries.front().value);
}

class Editor {
 public:
  explicit Editor(const LayoutDocument& doc) : doc_(doc), text_(doc.text) {}

  void merge(const LayoutTable& target, const TomlPatch& patch) {
    for (const auto& source : patch.entries) {
      const LayoutEntry* entry = find(target, source.key);
      if (entry == nullptr) {
        if (source.is_table) {
          add_table(target, source.key, source.table);
        } else {
          add_value(target, source.key, render_inline(source.value));
        }
      } else if (source.is_table && entry->kind == LayoutEntry::Kind::Table) {
        merge(*entry->table, source.table);
      } else if (source.is_table && entry->kind == LayoutEntry::Kind::Value && entry->inline_table) {
        // Kept inline where the user wrote it, with the keys the record does not name.
        replace_if_changed(entry->value, merged_inline(entry->inline_entries, source.table));
      } else if (!source.is_table && entry->kind == LayoutEntry::Kind::Value) {
        replace_if_changed(entry->value, render_inline(source.value));
      } else {
        remove(target, *entry);
        if (source.is_table) {
          add_table(target, source.key, source.table);
        } else {
          add_value(target, source.key, render_inline(source.value));
        }
      }
    }
    for (const auto& entry : target.entries) {
      if (find_entry(patch, entry.key) == nullptr && drops(patch, entry.key)) remove(target, entry);
    }
  }

  std::string finish() {
    std::stable_sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) {
      if (a.begin != b.begin) return a.begin < b.begin;
      return a.phase < b.phase;
    });
    std::string out;
    out.reserve(text_.size() + 256);
    std::size_t cursor = 0;
    for (const auto& edit : edits_) {
      std::size_t begin = std::max(edit.begin, cursor);
      out.append(text_.substr(cursor, begin - cursor));
      // Decided on the text as written so far: a last line without its line break, or another
      // insertion at the same offset, may end it.
      if (edit.own_line && !out.empty() && out.back() != '\n') out += '\n';
      out += edit.text;
      cursor = std::max(begin, edit.end);
    }
    out.append(text_.substr(std::min(cursor, text_.size())));
    return out;
  }

 private:
  // At one offset: new key lines, then new tables, then replaced or removed text.
  enum Phase { Lines = 0, Sections = 1, Ranges = 2 };
  struct Edit {
    std::size_t begin, end;
    Phase phase;
    std::string text;
    bool own_line = false;  // starts on a line of its own
  };

  static const LayoutEntry* find(const LayoutTable& table, std::string_view key) {
    for (const auto& entry : table.entries) {
      if (entry.key == key) return &entry;
    }
    return nullptr;
  }

  std::string_view slice(TomlSpan span) const { return text_.substr(span.begin, span.end - span.begin); }

  // New text that must start on a line of its own.
  std::size_t insert(std::size_t at, Phase phase, std::string text) {
    edits_.push_back({at, at, phase, std::move(text), true});
    return edits_.size() - 1;
  }

  void replace_if_changed(TomlSpan span, std::string text) {
    if (canonical(slice(span)) == canonical(text)) return;
    edits_.push_back({span.begin, span.end, Ranges, std::move(text)});
  }

  void remove(const LayoutTable& owner, const LayoutEntry& entry) {
    if (entry.kind == LayoutEntry::Kind::Value) {
      edits_.push_back({entry.statement.begin, entry.statement.end, Ranges, {}});
      return;
    }
    auto path = joined(owner.path, entry.key);
    for (const auto& statement : doc_.statements) {
      if (has_prefix(statement.path, path)) edits_.push_back({statement.lines.begin, statement.lines.end, Ranges, {}});
    }
  }

  void add_value(const LayoutTable& target, const std::string& key, const std::string& text) {
    using Kind = LayoutTable::Kind;
    if (target.kind == Kind::Implicit) {
      // A table made only by headers below it gets a header of its own after them.
      auto found = implicit_headers_.find(&target);
      if (found == implicit_headers_.end()) {
        std::size_t at = end_of_subtree(doc_, target.path);
        found = implicit_headers_.emplace(&target, insert(at, Sections, "\n[" + dotted_key(target.path) + "]\n")).first;
      }
      edits_[found->second].text += toml_key(key) + " = " + text + "\n";
      return;
    }
    std::string line = target.kind == Kind::Dotted ? dotted_key(joined(target.relative, key)) : toml_key(key);
    line += " = " + text + "\n";
    insert(target.line_insert, Lines, std::move(line));
    if (target.kind == Kind::Root && doc_.root_needs_gap && !root_gap_) {
      root_gap_ = true;
      edits_.push_back({target.line_insert, target.line_insert, Sections, "\n"});
    }
  }

  void add_table(const LayoutTable& target, const std::string& key, const TomlPatch& table) {
    using Kind = LayoutTable::Kind;
    if (target.kind == Kind::Dotted) {
      std::string lines;
      dotted_lines(joined(target.relative, key), table, lines);
      insert(target.line_insert, Lines, std::move(lines));
      return;
    }
    std::size_t at = target.kind == Kind::Root ? text_.size() : end_of_subtree(doc_, target.path);
    std::string section;
    section_text(joined(target.path, key), table, section);
    insert(at, Sections, std::move(section));
  }

  static void section_text(const std::vector<std::string>& path, const TomlPatch& table, std::string& out) {
    out += "\n[" + dotted_key(path) + "]\n";
    for (const auto& entry : table.entries) {
      if (!entry.is_table) out += toml_key(entry.key) + " = " + render_inline(entry.value) + "\n";
    }
    for (const auto& entry : table.entries) {
      if (entry.is_table) section_text(joined(path, entry.key), entry.table, out);
    }
  }

  static void dotted_lines(const std::vector<std::string>& prefix, const TomlPatch& table, std::string& out) {
    if (table.entries.empty()) out += dotted_key(prefix) + " = {}\n";
    for (const auto& entry : table.entries) {
      if (entry.is_table) {
        dotted_lines(joined(prefix, entry.key), entry.table, out);
      } else {
        out += dotted_key(joined(prefix, entry.key)) + " = " + render_inline(entry.value) + "\n";
      }
    }
  }

  std::string merged_inline(const std::vector<InlineEntry>& entries, const TomlPatch& patch) const {
    std::vector<std::string> parts;
    std::set<std::string> written;
    for (const auto& entry : entries) {
      const std::string& first = entry.key.front();
      const TomlPatchEntry* source = find_entry(patch, first);
      if (source == nullptr) {
        if (!drops(patch, first)) parts.push_back(std::string(slice(entry.key_text)) + " = " + std::string(slice(entry.value)));
        continue;
      }
      if (entry.key.size() > 1 || !written.insert(first).second) continue;
      std::string value = source->is_table && entry.value_inline_table ? merged_inline(entry.inner, source->table)
                                                                      : entry_inline(*source);
      parts.push_back(std::string(slice(entry.key_text)) + " = " + value);
    }
    for (const auto& source : patch.entries) {
      if (written.count(source.key) == 0) parts.push_back(toml_key(source.key) + " = " + entry_inline(source));
    }
    if (parts.empty()) return "{}";
    std::string out = "{ ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) out += ", ";
      out += parts[i];
    }
    return out + " }";
  }

  const LayoutDocument& doc_;
  std::string_view text_;
  std::vector<Edit> edits_;
  std::map<const LayoutTable*, std::size_t> implicit_headers_;
  bool root_gap_ = false;
};

}  // namespace

Result<std::string> apply_toml_patch(std::string_view text, const TomlPatch& root) {
  auto doc = QX_TRY(scan_layout(text));
  Editor editor(doc);
  editor.merge(doc.root, root);
  return editor.finish();
}

}  // namespace quorex::preferences
