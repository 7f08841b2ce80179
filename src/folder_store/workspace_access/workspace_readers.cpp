/*
 * Answers reads of a workspace's values, relations, backlinks, notes and definitions. Functions
 * taking a connection do the querying, and the `_reader` functions run such a routine in the
 * reader frame, which supplies the connection and descriptor. Results holding relation targets
 * then pass through `named_now` once the frame has returned, because naming reads other
 * workspaces. Backlinks are first collected as compact cells, sorted and freed of duplicates, and
 * then turned into objects or JSON text by one shared walk.
 */
#include "folder_store/workspace_access/workspace_readers.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "core/sqlite/statement_cache.h"
#include "core/utf8.h"
#include "core/uuid.h"
#include "folder_store/property_definition_loader.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access/note_access.h"
#include "folder_store/workspace_access/relation_target_reads.h"
#include "folder_store/workspace_data/global_properties.h"
#include "folder_store/workspace_data/stored_values.h"
#include "folder_store/workspace_data/value_writes.h"
#include "json/write.h"
#include "workspace/model/stored_forms.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;
using workspace::PropertyDef;
using workspace::PropertyType;

namespace {

// Turns a definition's id into the Uuid form the relation listings take, quoting the offending
// text when it does not parse.
Result<Uuid> parse_definition_id(std::string_view text) {
  auto id = parse_uuid(text);
  if (!id) return fail("Invalid property ID " + std::string(text) + ": " + id.error());
  return *id;
}

std::string member_file_path(const WorkspaceDescriptor& descriptor, const std::string& relative_path) {
  // As fs::path's "/" joins them: a stored path is never empty and never absolute. No UTF-8
  // sequence spans the "/", so each part is made valid on its own, in one string.
  const std::string& root = descriptor.rootPath;
  std::string joined;
  // One extra byte for the slash. This is only a starting size: the string still grows if making
  // the text valid lengthens it.
  joined.reserve(root.size() + 1 + relative_path.size());
  append_utf8_lossy(joined, root);
  // Roots "/w" and "/w/" both give "/w/a.md" for "a.md". An empty root gets no slash, which would
  // turn a relative path into an absolute one.
  if (!root.empty() && root.back() != '/') joined += '/';
  append_utf8_lossy(joined, relative_path);
  return joined;
}

// What both relation walks start from: the definitions, with the built-in globals given no tag
// options, and every member row.
struct RelationWalk {
  std::vector<PropertyDef> definitions;
  std::vector<structured::StructuredMember> members;
};

Result<RelationWalk> start_relation_walk(sqlite::Database& db) {
  RelationWalk walk;
  // Tag options can be left out because the walk looks only at a definition's type and id.
  walk.definitions = QX_TRY(load_property_configs(db, workspace::builtin_global_property_defs({})));
  auto members = structured::list_structured_folder_members(db);
  if (!members) return fail(structured::structured_error_text(members.error()));
  walk.members = std::move(*members);
  return walk;
}

Result<std::vector<structured::StructuredRelation>> relation_rows(sqlite::Database& db, const Uuid& member,
                                                                  const Uuid& property) {
  auto rows = structured::list_structured_relations(db, member, property);
  if (!rows) return fail(structured::structured_error_text(rows.error()));
  return std::move(*rows);
}

bool has_relation_definition(const RelationWalk& walk) {
  return std::any_of(walk.definitions.begin(), walk.definitions.end(),
                     [](const PropertyDef& def) { return def.type == PropertyType::Relation; });
}

// Every relation row of the bundle from one listing, found by cell in the order a listing of
// that one cell gives them, so a walk over every member runs one statement instead of one each.
class RelationCells {
 public:
  // Indexes the rows by position, not by pointer, so the ranges stay right when the finished
  // object is moved out in its Result.
  static Result<RelationCells> load(sqlite::Database& db) {
    auto rows = structured::list_all_structured_relations(db);
    if (!rows) return fail(structured::structured_error_text(rows.error()));
    RelationCells cells;
    cells.rows_ = std::move(*rows);
    // Sorted by source member and property first, so each cell's rows lie together.
    for (std::size_t i = 0; i < cells.rows_.size(); ++i) {
      const auto& row = cells.rows_[i];
      // The pair (i, i) is inserted only for a cell's first row, so `first` stays where the cell
      // began while the next line moves `second` one past its newest row. Rows of cells A, A, B
      // give A the range 0 to 2 and B the range 2 to 3, ends excluded.
      auto at = cells.ranges_.try_emplace({row.source_member_id, row.source_property_id}, i, i).first;
      // This relies on a cell's rows being adjacent. In the order A, B, A the range of A would
      // stretch from 0 to 3 and take in B's row.
      at->second.second = i + 1;
    }
    return cells;
  }

  // The span borrows from this object and must not outlive it. A cell without rows gives an empty
  // span, not a failure.
  std::span<const structured::StructuredRelation> rows(const Uuid& member, const Uuid& property) const {
    auto found = ranges_.find({member, property});
    if (found == ranges_.end()) return {};
    // The stored pair is a begin and an end, while subspan wants a begin and a length: 2 and 5
    // become an offset of 2 and a count of 3.
    return std::span(rows_).subspan(found->second.first, found->second.second - found->second.first);
  }

 private:
  struct Key {
    Uuid member;
    Uuid property;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
      // The factor makes the order of the two ids count. A plain sum would give (x, y) and (y, x)
      // the same hash.
      return std::hash<Uuid>{}(key.member) * 31 + std::hash<Uuid>{}(key.property);
    }
  };
  std::vector<structured::StructuredRelation> rows_;
  std::unordered_map<Key, std::pair<std::size_t, std::size_t>, KeyHash> ranges_;
};

// A read's relation targets, named after their members as they are now. The frame's lease is
// gone by then, so the target workspaces are read one after another.
template <class T>
Result<T> named_now(WorkspaceAccess& access, Result<T> read) {
  // Only a read that succeeded is renamed, in place; a failure passes through untouched. No
  // outcome of the renaming is checked here, so it does not turn a good read into a failed one.
  if (read) name_relation_targets_now(access, *read);
  return read;
}

// Decides whether a decoded target is the file asked about. The file id must match in both cases.
// With a workspace id given, that id alone decides the workspace: a target carrying no id does not
// match, even if its path equals `target_collection`. The path is compared only when no id was
// given.
bool points_at(const RelationTarget& target, std::string_view target_collection,
               const std::optional<std::string>& target_workspace_id, std::string_view target_file_id) {
  if (target.fileId != target_file_id) return false;
  if (target_workspace_id) return target.targetWorkspaceId && *target.targetWorkspaceId == *target_workspace_id;
  return target.workspacePath == target_collection;
}

}  // namespace

Result<std::vector<RelationTarget>> file_relations_for_property(sqlite::Database& db,
                                                                const WorkspaceDescriptor& descriptor,
                                                                std::string_view file_path,
                                                                std::string_view property_id) {
  auto member_text = QX_TRY(workspace::find_active_member_id(db, descriptor, file_path));
  // A file that is no active member has no relations, which is an empty list and not an error. The
  // property id is parsed only after this point.
  if (!member_text) return std::vector<RelationTarget>();
  auto member = parse_uuid(*member_text);
  if (!member) return fail("Invalid member ID " + *member_text + ": " + member.error());
  const Uuid property = QX_TRY(parse_definition_id(property_id));
  std::vector<RelationTarget> targets;
  for (const auto& row : QX_TRY(relation_rows(db, *member, property))) {
    // One snapshot that does not decode fails the whole read, whereas the backlink search below
    // passes over such rows.
    targets.push_back(QX_TRY(workspace::parse_relation_display_snapshot(row)));
  }
  return targets;
}

Result<FileRelationMap> collect_all_file_relations(sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
  RelationWalk walk = QX_TRY(start_relation_walk(db));
  FileRelationMap relations;
  // Without a Relation property the map must be empty, so the listing of all relation rows is
  // skipped.
  if (!has_relation_definition(walk)) return relations;
  const RelationCells cells = QX_TRY(RelationCells::load(db));
  // Looks up every member and Relation property pair in the rows loaded once above, so the number
  // of SQL statements does not grow with the number of members.
  for (const auto& member : walk.members) {
    const std::string path = member_file_path(descriptor, member.relative_path);
    for (const PropertyDef& def : walk.definitions) {
      if (def.type != PropertyType::Relation) continue;
      const Uuid property = QX_TRY(parse_definition_id(def.id));
      std::vector<RelationTarget> targets;
      for (const auto& row : cells.rows(member.member_id, property)) {
        targets.push_back(QX_TRY(workspace::parse_relation_display_snapshot(row)));
      }
      // Indexing the map inserts missing keys, so it happens only when there are targets. Files
      // and properties without any therefore do not appear in the result.
      if (!targets.empty()) relations[path][def.id] = std::move(targets);
    }
  }
  return relations;
}

namespace {

// The cells whose rows point at a target, in reply order: each cell's member id, relative path
// and file name lie one after another in `text`.
struct BacklinkCells {
  // A cell holds an offset and three lengths, so it stays valid when `text` grows and moves in
  // memory. With start 100 and sizes 36, 6 and 4, the member id fills bytes 100 to 135, the path
  // 136 to 141 and the name 142 to 145; the next cell starts at 146.
  struct Cell {
    std::size_t start;
    std::uint32_t member_size;
    std::uint32_t path_size;
    std::uint32_t name_size;
    std::uint32_t definition;  // index into `definitions`
  };
  std::string text;
  std::vector<Cell> cells;
  std::vector<PropertyDef> definitions;  // the Relation properties, in definition order

  // This view and the two below point into `text`: they are good until it is next appended to or
  // moved. Sorting `cells` does not disturb them.
  std::string_view member(const Cell& cell) const { return {text.data() + cell.start, cell.member_size}; }
  std::string_view path(const Cell& cell) const {
    return {text.data() + cell.start + cell.member_size, cell.path_size};
  }
  std::string_view name(const Cell& cell) const {
    return {text.data() + cell.start + cell.member_size + cell.path_size, cell.name_size};
  }
};

// Collects the backlinks of one file in three steps: list the Relation properties, scan the rows
// naming the target member and keep those whose snapshot points at it, then sort the kept cells
// and drop repeats. An empty `target_workspace_id` makes the search go by member id in SQL and by
// collection path afterwards.
Result<BacklinkCells> find_backlink_cells(sqlite::Database& db, std::string_view target_collection,
                                          const std::optional<std::string>& target_workspace_id,
                                          std::string_view target_file_id) {
  BacklinkCells found;
  std::vector<std::string> relation_ids;  // canonical, as the rows store them
  for (PropertyDef& def : QX_TRY(load_property_configs(db, workspace::builtin_global_property_defs({})))) {
    if (def.type != PropertyType::Relation) continue;
    // Parsing and printing the id again gives it the canonical spelling, so the scan can compare
    // it with the column as plain text.
    relation_ids.push_back(QX_TRY(parse_definition_id(def.id)).to_string());
    // Both lists must grow together: the position found in `relation_ids` is later used as the
    // index into `definitions`.
    found.definitions.push_back(std::move(def));
  }
  if (relation_ids.empty()) return found;
  // Only the rows naming the target member (on the target index when its Folder is known), in
  // index order: they are put in order here, on keys far smaller than the rows a sort in SQL
  // would carry.
  constexpr std::string_view kSelect =
      "SELECT m.member_id, m.relative_path, m.basename, r.source_property_id, r.target_folder_id,"
      " r.display_snapshot_json FROM relations r JOIN members m ON m.member_id = r.source_member_id";
  static const std::string by_member = std::string(kSelect) + " WHERE r.target_member_id = ?1";
  // The member is ?1 in both statements, so the target file id is bound first in either case, and
  // the folder second although the WHERE clause names it first.
  static const std::string by_folder_and_member =
      std::string(kSelect) + " WHERE r.target_folder_id = ?2 AND r.target_member_id = ?1";
  auto statement = sqlite::prepare_cached(db, target_workspace_id ? by_folder_and_member : by_member);
  if (!statement) return fail("Failed to read backlinks: " + statement.error().message);
  auto bound = target_workspace_id ? (*statement)->bind_all(std::string(target_file_id), *target_workspace_id)
                                   : (*statement)->bind_all(std::string(target_file_id));
  if (!bound) return fail("Failed to read backlinks: " + bound.error().message);
  // `decoded` tells whether the two saved texts hold anything yet. `points` is the verdict on the
  // last decoded pair and stands for each following row that repeats it.
  bool decoded = false;
  bool points = false;
  std::string last_snapshot;
  std::string last_folder;
  auto text = [&](int column) { return (*statement)->read_text_view(column); };
  // Whether a TEXT column holds the bytes last read (and checked) from it; unchecked itself.
  auto repeats = [&](int column, const std::string& last) {
    // Goes to the SQLite handle directly: bytes equal to text that already passed the checked read
    // need no second check.
    sqlite3_stmt* handle = (*statement)->handle();
    // The type is asked before the text because sqlite3_column_text may convert a value of another
    // type, after which its reported type means nothing.
    if (sqlite3_column_type(handle, column) != SQLITE_TEXT) return false;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(handle, column));
    // The length is asked after the text was fetched, so it counts the bytes of that same UTF-8
    // form.
    return bytes != nullptr &&
           std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(handle, column))) == last;
  };
  while (true) {
    auto row = (*statement)->step();
    if (!row) return fail("Failed to read backlinks: " + row.error().message);
    if (!*row) break;
    // Rows naming one target mostly carry one snapshot: it is checked and decoded once while it
    // repeats.
    if (!decoded || !repeats(5, last_snapshot) || !repeats(4, last_folder)) {
      auto snapshot = text(5);
      auto folder = text(4);
      if (!snapshot || !folder) {
        return fail("Failed to read backlinks: " + (!snapshot ? snapshot : folder).error().message);
      }
      // Copied because the views point into SQLite's memory, which lasts only until the statement
      // steps again, while these texts are compared with later rows.
      last_snapshot = *snapshot;
      last_folder = *folder;
      auto target = workspace::parse_relation_display_snapshot(last_snapshot, std::string(target_file_id),
                                                               std::string(last_folder));
      // Set even if the snapshot did not decode, so a run of rows repeating it is not decoded
      // again each time.
      decoded = true;
      // A snapshot that does not decode gives false here: its rows are passed over and the search
      // goes on.
      points = target && points_at(*target, target_collection, target_workspace_id, target_file_id);
    }
    auto property = text(3);
    if (!property) return fail("Failed to read backlinks: " + property.error().message);
    if (!points) continue;
    auto definition = std::find(relation_ids.begin(), relation_ids.end(), *property);
    // Rows of a property that is not among the current Relation definitions give no backlink.
    if (definition == relation_ids.end()) continue;
    auto member = text(0);
    auto path = text(1);
    auto name = text(2);
    for (const auto* column : {&member, &path, &name}) {
      if (!*column) return fail("Failed to read backlinks: " + column->error().message);
    }
    // `found.text.size()` is the cell's start only while its own texts are not yet appended, so
    // this must come before the append below.
    found.cells.push_back({found.text.size(), static_cast<std::uint32_t>(member->size()),
                           static_cast<std::uint32_t>(path->size()), static_cast<std::uint32_t>(name->size()),
                           static_cast<std::uint32_t>(definition - relation_ids.begin())});
    // The accessors of BacklinkCells compute their offsets from this order: member id, path, name.
    found.text.append(*member).append(*path).append(*name);
  }
  // By file name; among equal names as the member listing orders them, then in definition
  // order. A cell pointing at the target through rows of several Folders (matched by path) is
  // named once.
  const BacklinkCells& in = found;
  std::sort(found.cells.begin(), found.cells.end(), [&](const BacklinkCells::Cell& a, const BacklinkCells::Cell& b) {
    // Names compare byte by byte, without regard to case rules or language, so "Z.md" comes before
    // "a.md".
    if (const int names = in.name(a).compare(in.name(b)); names != 0) return names < 0;
    return std::tuple(in.path(a), in.member(a), a.definition) < std::tuple(in.path(b), in.member(b), b.definition);
  });
  // std::unique removes only neighbours. That is enough here, because two cells of one member and
  // property also share the path and name of that member's row, so all their sort keys are equal
  // and they end up side by side.
  auto same_cell = [&](const BacklinkCells::Cell& a, const BacklinkCells::Cell& b) {
    return a.definition == b.definition && in.member(a) == in.member(b);
  };
  // The texts of the dropped cells stay in `found.text`, where no cell refers to them any more.
  found.cells.erase(std::unique(found.cells.begin(), found.cells.end(), same_cell), found.cells.end());
  return found;
}

// Each cell's backlink in turn, in one object whose texts are written over for the next.
template <class Fn>
void each_backlink(const BacklinkCells& found, const WorkspaceDescriptor& descriptor, Fn&& take) {
  // The same object is passed to `take` every time, so a callback must copy what it wants to keep.
  // Reassigning its strings lets them reuse their storage from one cell to the next.
  Backlink backlink;
  backlink.sourceCollection = descriptor.rootPath;
  // As fs::path's "/" joins them; the stored path was read as UTF-8 and is never absolute.
  std::string root;
  append_utf8_lossy(root, descriptor.rootPath);
  // The slash is added once to the shared prefix, so each path below is a plain append: "/w/" and
  // "a/b.md" give "/w/a/b.md".
  if (!root.empty() && root.back() != '/') root += '/';
  for (const BacklinkCells::Cell& cell : found.cells) {
    const PropertyDef& def = found.definitions[cell.definition];
    backlink.sourceFileId.assign(found.member(cell));
    backlink.sourceFilePath.assign(root).append(found.path(cell));
    backlink.sourceFilename.assign(found.name(cell));
    backlink.propertyId.assign(def.id);
    backlink.propertyName.assign(def.displayName);
    take(backlink);
  }
}

}  // namespace

Result<std::vector<Backlink>> collect_backlinks(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                std::string_view target_collection,
                                                const std::optional<std::string>& target_workspace_id,
                                                std::string_view target_file_id) {
  const BacklinkCells found =
      QX_TRY(find_backlink_cells(db, target_collection, target_workspace_id, target_file_id));
  std::vector<Backlink> backlinks;
  backlinks.reserve(found.cells.size());
  // Each push makes the copy that the reused object calls for.
  each_backlink(found, descriptor, [&](const Backlink& backlink) { backlinks.push_back(backlink); });
  return backlinks;
}

Result<std::string> write_backlinks(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                    std::string_view target_collection,
                                    const std::optional<std::string>& target_workspace_id,
                                    std::string_view target_file_id) {
  const BacklinkCells found =
      QX_TRY(find_backlink_cells(db, target_collection, target_workspace_id, target_file_id));
  json::Writer w;
  // Room for the whole reply at once, so the text is not copied as it grows: each object's keys
  // and punctuation, the root twice, and its texts (escapes only add to the estimate's margin).
  constexpr std::size_t kObjectFrame = 128;
  // The two bytes are the array's brackets. One cell with a root of 10 bytes, member id 36, path
  // 6, name 4, property id 36 and display name 5 adds 128 + 20 + 36 + 6 + 4 + 36 + 5 = 235, for
  // 237 in all.
  std::size_t bytes = 2;
  for (const BacklinkCells::Cell& cell : found.cells) {
    const PropertyDef& def = found.definitions[cell.definition];
    bytes += kObjectFrame + 2 * descriptor.rootPath.size() + cell.member_size + cell.path_size + cell.name_size +
             def.id.size() + def.displayName.size();
  }
  w.reserve(bytes);
  w.begin_array();
  Status written;
  each_backlink(found, descriptor, [&](const Backlink& backlink) {
    // The callback cannot stop the walk, so after a failure it does nothing for the remaining
    // cells. That keeps the first error for the test below, and no half-written text is returned.
    if (written) written = json::write_with(w, backlink);
  });
  QX_TRY_VOID(written);
  w.end_array();
  return std::move(w).take();
}

Result<RelationTarget> describe_relation_source(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                std::string_view file_path, std::string_view file_name) {
  auto member = QX_TRY(workspace::find_active_member_id(db, descriptor, file_path));
  if (!member) return fail("Relation source Member was not found");
  // Has three states: folder, not a folder, or empty when the path could not be examined. A failed
  // stat does not fail the call.
  std::optional<bool> is_dir;
  struct stat info {};
  // The view is copied into a string because stat needs a terminating zero. stat follows symbolic
  // links, so a link to a folder counts as a folder.
  if (::stat(std::string(file_path).c_str(), &info) == 0) is_dir = S_ISDIR(info.st_mode);
  return RelationTarget{descriptor.rootPath, descriptor.workspaceId, std::move(*member), std::string(file_path),
                        std::string(file_name), is_dir};
}

Result<std::optional<std::string>> read_visible_file_note(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                          std::string_view file_path) {
  // Keeps only the note's content; `file_note_autosave_reader` answers the whole snapshot from the
  // same call.
  return QX_TRY(read_file_note_snapshot(db, descriptor, file_path)).content;
}

Result<std::optional<workspace::PropertyValue>> file_property_value_reader(WorkspaceAccess& access,
                                                                           std::string_view path,
                                                                           std::string_view file_path,
                                                                           std::string_view property_id) {
  return named_now(access, with_workspace_reader(access, path, [&](sqlite::Database& db,
                                                                   const WorkspaceDescriptor& descriptor) {
    return workspace::read_file_property_value(db, descriptor, file_path, property_id);
  }));
}

Result<PropertyValueMap> all_file_property_values_reader(WorkspaceAccess& access, std::string_view path,
                                                         std::string_view file_path) {
  return named_now(access, with_workspace_reader(access, path, [&](sqlite::Database& db,
                                                                   const WorkspaceDescriptor& descriptor) {
    return workspace::read_all_file_property_values(db, descriptor, file_path);
  }));
}

Result<std::vector<workspace::WorkspaceCellValue>> property_values_batch_reader(
    WorkspaceAccess& access, std::string_view path, const std::vector<std::string>& file_paths,
    const std::vector<std::string>& property_ids) {
  return named_now(access, with_workspace_reader(access, path, [&](sqlite::Database& db,
                                                                   const WorkspaceDescriptor& descriptor) {
    return workspace::read_property_values_batch(db, descriptor, file_paths, property_ids);
  }));
}

Result<std::string> all_property_values_reader(WorkspaceAccess& access, std::string_view path) {
  // The text is written in one pass, so the targets' members are read before it, each in a frame
  // of its own.
  const auto keys = QX_TRY(with_workspace_reader(access, path, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    return workspace::list_relation_target_keys(db);
  }));
  // Taken without a failure test, so trouble with the names does not end the read here. It must
  // outlive the second frame, which receives it by pointer and writes from it. The keys come from
  // an earlier frame, so a relation added between the two has no entry looked up for it.
  const workspace::RelationTargetNames names = read_relation_target_names(access, keys);
  return with_workspace_reader(access, path, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return workspace::write_all_property_values(db, descriptor, &names);
  });
}

Result<std::vector<RelationTarget>> file_relations_reader(WorkspaceAccess& access, std::string_view path,
                                                          std::string_view file_path, std::string_view property_id) {
  return named_now(access, with_workspace_reader(access, path, [&](sqlite::Database& db,
                                                                   const WorkspaceDescriptor& descriptor) {
    return file_relations_for_property(db, descriptor, file_path, property_id);
  }));
}

Result<FileRelationMap> all_file_relations_reader(WorkspaceAccess& access, std::string_view path) {
  return named_now(access, with_workspace_reader(access, path, [&](sqlite::Database& db,
                                                                   const WorkspaceDescriptor& descriptor) {
    return collect_all_file_relations(db, descriptor);
  }));
}

Result<std::string> backlinks_reader(WorkspaceAccess& access, std::string_view path,
                                     std::string_view target_collection,
                                     const std::optional<std::string>& target_workspace_id,
                                     std::string_view target_file_id) {
  // No renaming step follows: a backlink describes the source file, whose name comes from this
  // workspace's own member rows.
  return with_workspace_reader(access, path, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return write_backlinks(db, descriptor, target_collection, target_workspace_id, target_file_id);
  });
}

Result<RelationTarget> relation_source_target_reader(WorkspaceAccess& access, std::string_view path,
                                                     std::string_view file_path, std::string_view file_name) {
  return with_workspace_reader(access, path, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return describe_relation_source(db, descriptor, file_path, file_name);
  });
}

Result<workspace::WorkspaceMutationResult> relation_cell_delta_reader(WorkspaceAccess& access, std::string_view path,
                                                                      std::string_view file_path,
                                                                      std::string_view property_id) {
  // Builds a reply shaped like that of a Set, but in a reader frame: it takes no writer lock and
  // records no change.
  return named_now(access, with_workspace_reader(access, path, [&](sqlite::Database& db,
                                                                   const WorkspaceDescriptor& descriptor) {
    return workspace::build_cell_mutation_result(db, descriptor, file_path, property_id,
                                                 workspace::CellOperation::Set);
  }));
}

Result<std::optional<std::string>> file_note_reader(WorkspaceAccess& access, std::string_view path,
                                                    std::string_view file_path) {
  return with_workspace_reader(access, path, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return read_visible_file_note(db, descriptor, file_path);
  });
}

Result<FileNoteReadResult> file_note_autosave_reader(WorkspaceAccess& access, std::string_view path,
                                                     std::string_view file_path) {
  return with_workspace_reader(access, path, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return read_file_note_snapshot(db, descriptor, file_path);
  });
}

Result<std::vector<workspace::PropertyDef>> read_property_definitions(sqlite::Database& db, const FolderStore& store) {
  // Unlike the relation reads above, which pass no tag options, the definitions answered here
  // carry the options built from the store. They are built first because the loader takes them
  // over.
  auto globals = QX_TRY(workspace::build_global_tag_options(store));
  return load_property_configs(db, std::move(globals));
}

Result<std::vector<workspace::PropertyDef>> property_definitions_reader(WorkspaceAccess& access, std::string_view path,
                                                                        const FolderStore& store) {
  return with_workspace_reader(access, path, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    return read_property_definitions(db, store);
  });
}

Result<std::vector<RelationValueGroup>> list_property_relation_values(sqlite::Database& db,
                                                                      std::string_view property_id) {
  // Sorting by member id keeps each member's rows together, which the grouping below depends on;
  // the rowid then fixes the order of the targets within a member.
  auto statement = db.prepare(
      "SELECT m.member_id, m.relative_path, m.basename, r.target_folder_id, r.target_member_id,"
      " r.display_snapshot_json FROM relations r JOIN members m ON m.member_id = r.source_member_id"
      " WHERE r.source_property_id = ?1 AND m.lifecycle = 'active'"
      " ORDER BY m.member_id, r.rowid");
  if (!statement) return fail("Failed to inspect Relation values: " + statement.error().message);
  // The id is bound as given, without parsing, so a text that no row holds gives an empty list and
  // not an error.
  if (auto bound = statement->bind_all(std::string(property_id)); !bound) {
    return fail("Failed to inspect Relation values: " + bound.error().message);
  }
  std::vector<RelationValueGroup> groups;
  while (true) {
    auto row = statement->step();
    if (!row) return fail("Failed to read Relation values: " + row.error().message);
    if (!*row) break;
    auto columns = statement->read_row<std::string, std::string, std::string, std::string, std::string, std::string>();
    if (!columns) return fail("Failed to decode Relation values: " + columns.error().message);
    auto& [member, relative, name, folder, target, snapshot] = *columns;
    // Only the two target ids and the snapshot are filled in; the source fields keep their
    // defaults, since the source goes into the group instead.
    structured::StructuredRelation relation;
    auto folder_id = parse_uuid(folder);
    auto target_id = parse_uuid(target);
    if (!folder_id) return fail("Failed to decode Relation values: " + folder_id.error());
    if (!target_id) return fail("Failed to decode Relation values: " + target_id.error());
    relation.target_folder_id = *folder_id;
    relation.target_member_id = *target_id;
    relation.display_snapshot_json = std::move(snapshot);
    auto decoded = workspace::parse_relation_display_snapshot(relation);
    if (!decoded) return fail("Failed to decode Relation values: " + decoded.error());
    // A new group opens when the member id differs from the last group's. Rows m1 to t1, m1 to t2
    // and m2 to t3 give m1 with two targets and m2 with one. `member` is moved only after this
    // comparison.
    if (groups.empty() || groups.back().file_id != member) {
      groups.push_back(RelationValueGroup{std::move(member), std::move(relative), std::move(name), {}});
    }
    groups.back().targets.push_back(std::move(*decoded));
  }
  return groups;
}

Result<std::vector<RelationValueGroup>> read_relation_values(WorkspaceAccess& access, std::string_view path,
                                                             std::string_view property_id) {
  return named_now(access, with_workspace_reader(access, path, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    return list_property_relation_values(db, property_id);
  }));
}

Result<WorkspaceCommitState> read_workspace_commit_state(WorkspaceAccess& access, std::string_view workspace_id) {
  return with_workspace_reader_by_id(
      access, workspace_id, [](sqlite::Database& db, const WorkspaceDescriptor&) -> Result<WorkspaceCommitState> {
        // The revision is read before the members. Should a commit land between the two reads, the
        // pair carries the older revision with newer members, so a later comparison of revisions
        // still shows a change and does not miss one.
        auto revision = db.query_row<std::int64_t>("SELECT commit_revision FROM workspace_state WHERE singleton = 1");
        if (!revision) return fail(revision.error().message);
        auto members = structured::list_structured_folder_members(db);
        if (!members) return fail(structured::structured_error_text(members.error()));
        return WorkspaceCommitState{std::get<0>(*revision), std::move(*members)};
      });
}

Result<std::vector<std::string>> list_two_way_relation_names(WorkspaceAccess& access, std::string_view workspace_id,
                                                             const FolderStore& store) {
  return with_workspace_reader_by_id(
      access, workspace_id,
      [&](sqlite::Database& db, const WorkspaceDescriptor&) -> Result<std::vector<std::string>> {
        auto definitions = QX_TRY(read_property_definitions(db, store));
        std::vector<std::string> names;
        for (const auto& definition : definitions) {
          // The configuration is tested before it is read, so a Relation property without one is
          // left out. Names follow the order of the definitions, and equal display names are all
          // kept.
          if (definition.type == workspace::PropertyType::Relation && definition.config &&
              definition.config->relationDirection == workspace::RelationDirection::TwoWay) {
            names.push_back(definition.displayName);
          }
        }
        return names;
      });
}

}  // namespace quorex::folder_store
