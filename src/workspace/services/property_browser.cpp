/*
 * Collects tag, rating and calendar values from the databases of several workspaces and writes
 * them as JSON replies. The tag options come from the profile store, and member rows are matched
 * to them by tag id, so a value whose tag has no label there is dropped. One path builds a
 * projection of files and shapes it into a reply; the other answers the group counts straight from
 * SQL and falls back to the projection when labels repeat. Both handle one workspace at a time and
 * log and skip one that fails, so rounding, clamping and label rules have to agree between the C++
 * and the SQL.
 */
#include "workspace/services/property_browser.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/collation.h"
#include "folder_store/folder_registry.h"
#include "folder_store/global_tags.h"
#include "folder_store/transitions/transition_steps.h"
#include "folder_store/workspace_access/result_order.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_data/folder_members.h"
#include "json/writer.h"
#include "workspace/model/property.h"

namespace quorex::workspace {

namespace {

namespace fs = folder_store;

struct MemberRow {
  std::string relative_path;
  bool is_dir = false;
};

// A row of the scalar table with its nullable columns kept as optionals; which of them matter is
// decided later by `slot`.
struct ScalarRow {
  std::string member_id;
  std::string slot;
  std::optional<std::int64_t> integer;
  std::optional<double> real;
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> end;
  std::optional<std::int64_t> include_time;
};

// What one workspace contributes. `scalars` and `tags` are read without regard to lifecycle, so a
// row counts only if its member id is found in `active`.
struct GlobalRows {
  std::unordered_map<std::string, MemberRow> active;
  std::vector<ScalarRow> scalars;
  std::vector<std::tuple<std::string, std::string>> tags;  // member id, tag id
};

// Runs three queries and gives up at the first that fails, so a caller never receives a partly
// filled result.
Result<GlobalRows> read_global_rows(sqlite::Database& db) {
  GlobalRows rows;
  auto members = db.query_rows<std::string, std::string, std::string>(
      "SELECT member_id, relative_path, member_kind FROM members WHERE lifecycle = 'active'");
  if (!members) return fail(members.error().message);
  for (auto& [id, path, kind] : *members) rows.active.emplace(id, MemberRow{path, kind == "directory"});
  auto scalars = db.query_rows<std::string, std::string, std::optional<std::int64_t>, std::optional<double>,
                               std::optional<std::int64_t>, std::optional<std::int64_t>, std::optional<std::int64_t>>(
      "SELECT member_id, global_slot, integer_value, real_value, unix_ms_value, unix_ms_end_value, include_time "
      "FROM member_scalar_values WHERE global_slot IS NOT NULL ORDER BY member_id, global_slot");
  if (!scalars) return fail(scalars.error().message);
  for (auto& [id, slot, integer, real, start, end, include] : *scalars) {
    rows.scalars.push_back({id, slot, integer, real, start, end, include});
  }
  auto tags = db.query_rows<std::string, std::string>(
      "SELECT member_id, tag_id FROM member_option_values WHERE global_slot = 'tags' ORDER BY member_id, tag_id");
  if (!tags) return fail(tags.error().message);
  rows.tags = std::move(*tags);
  return rows;
}

// Turns a profile error into its message text, so that QX_TRY can pass it on from functions
// returning Result. The value is moved out of `result`.
template <class T>
Result<T> profile_answer(fs::ProfileResult<T>&& result) {
  if (!result) return fail(result.error().message());
  return std::move(*result);
}

// Any failure of stat counts as absent, including a parent directory that may not be searched.
bool root_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

void write_text_list(json::Writer& w, const std::vector<std::string>& texts) {
  w.begin_array();
  for (const auto& text : texts) w.string(text);
  w.end_array();
}

}  // namespace

// For example, "/w/" with "\a\b/" gives "/w/a/b". Backslashes inside the relative part become
// slashes, while those inside the root stay. An empty relative part gives the trimmed root without
// a trailing slash.
std::string join_workspace_path(std::string_view root, std::string_view relative) {
  while (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.remove_suffix(1);
  std::string rel(relative);
  std::replace(rel.begin(), rel.end(), '\\', '/');
  std::string_view trimmed = rel;
  while (!trimmed.empty() && trimmed.front() == '/') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  if (trimmed.empty()) return std::string(root);
  return std::string(root) + "/" + std::string(trimmed);
}

// The two shapes excluded here sort their own output. "calendar" writes files in projection order
// and the full projection also writes `tagsByPath`, so both need the ordered build.
bool property_browser_reply_needs_order(const std::optional<PropertyBrowserRequest>& request) {
  return !request || (request->shape != "groups" && request->shape != "members");
}

namespace {

// The active global tags by id, and their options in the order of labels.
struct TagOptions {
  std::unordered_map<std::string, std::string> labels;
  std::vector<PropertyBrowserOption> options;
};

// Builds two views of the same tags: labels by id for resolving member rows, and options for
// display. Ids are unique but labels need not be, which is why callers merge by label afterwards.
Result<TagOptions> read_tag_options(const fs::FolderStore& store) {
  auto tags = QX_TRY(profile_answer(fs::list_global_tags(store, false)));
  TagOptions read;
  for (const auto& tag : tags) {
    read.labels.emplace(tag.tag_id.to_string(), tag.label);
    PropertyBrowserOption option{tag.label, std::nullopt, tag.icon};
    if (tag.color_json) {
      auto color = json::from_text<OptionColor>(*tag.color_json);
      // Colour text that does not parse leaves the option without a colour instead of failing the
      // whole read.
      if (color) option.color = std::move(*color);
    }
    read.options.push_back(std::move(option));
  }
  fs::stable_sort_by_text(read.options, [](const PropertyBrowserOption& o) -> std::string_view { return o.value; },
                          cmp_lowercase);
  return read;
}

}  // namespace

// Resolves tag labels first, then walks the roots and appends files workspace by workspace.
// Failing to list tags or roots, or to get workspace access, fails the call; trouble with a single
// workspace only drops that one.
Result<PropertyBrowserProjection> build_property_browser_projection(const fs::FolderStore& store, bool ordered) {
  auto tag_options = QX_TRY(read_tag_options(store));
  auto& labels = tag_options.labels;
  auto& options = tag_options.options;

  auto roots = QX_TRY(profile_answer(fs::list_structured_folder_roots(store)));
  auto access = QX_TRY(fs::require_workspace_access(store));

  PropertyBrowserProjection projection;
  auto& files = projection.files;
  auto& tags_by_path = projection.tagsByPath;
  for (const auto& entry : roots) {
    if (!entry.summary) {
      fs::transitions::log_warning("Property Browser left out " + entry.root_path + ": " +
                                   entry.summary.error().message());
      continue;
    }
    // Availability is tested once per root and shared by all its files; the members' own paths are
    // not checked on disk.
    const bool available = root_exists(entry.root_path);
    auto rows = fs::with_workspace_reader(
        *access, entry.root_path,
        [](sqlite::Database& db, const WorkspaceDescriptor&) -> Result<GlobalRows> { return read_global_rows(db); });
    // No file has been appended for this workspace yet, so skipping it here leaves no partial
    // entries behind.
    if (!rows) {
      fs::transitions::log_warning("Property Browser left out " + entry.root_path + ": " + rows.error());
      continue;
    }
    const std::string workspace_id = entry.summary->folder_id.to_string();
    std::unordered_map<std::string, std::size_t> by_member;
    // Finds or creates the file of a member, so that its tags and scalars meet in one entry. The
    // map holds indexes because `files` may reallocate as it grows; for the same reason the
    // returned reference must not be kept across another call.
    auto file_of = [&](const std::string& member_id, const MemberRow& member) -> PropertyBrowserFile& {
      auto [at, made] = by_member.try_emplace(member_id, files.size());
      if (made) {
        files.push_back({join_workspace_path(entry.root_path, member.relative_path), workspace_id, member_id,
                         entry.root_path, entry.summary->name, member.is_dir, available, {}, std::nullopt,
                         std::nullopt});
      }
      return files[at->second];
    };
    for (const auto& [member_id, tag_id] : rows->tags) {
      auto member = rows->active.find(member_id);
      auto label = labels.find(tag_id);
      // This test comes before `file_of`, so a tag row that is inactive or has no label does not
      // create a file by itself.
      if (member == rows->active.end() || label == labels.end()) continue;
      PropertyBrowserFile& file = file_of(member_id, member->second);
      // `tagsByPath` takes a label for each matching row, while `file.tags` below takes it once.
      // Two tag ids both labelled "Work" give two entries here and one there.
      if (ordered) tags_by_path[file.path].push_back(label->second);
      if (std::find(file.tags.begin(), file.tags.end(), label->second) == file.tags.end()) {
        file.tags.push_back(label->second);
      }
    }
    for (const auto& row : rows->scalars) {
      auto member = rows->active.find(row.member_id);
      if (member == rows->active.end()) continue;
      PropertyBrowserFile& file = file_of(row.member_id, member->second);
      if (row.slot == "rating") {
        // The real column wins over the integer one, as COALESCE does in the SQL count. A stored
        // 4.5 rounds to 5, 2.4 to 2, and 0 or 9 is held to 1 or 5.
        std::optional<double> stored = row.real;
        if (!stored && row.integer) stored = static_cast<double>(*row.integer);
        if (stored) file.rating = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::round(*stored)), 1, 5);
      } else if (row.slot == "calendar" && row.start) {
        file.calendar = PropertyBrowserCalendar{*row.start, row.end, row.include_time.value_or(0) != 0};
      }
    }
  }
  if (ordered) fs::sort_browser_files(files, [](const PropertyBrowserFile& f) -> std::string_view { return f.path; });

  // The labels are copied before `options` is moved away on the next line; swapping the two would
  // leave the list empty.
  for (const auto& option : options) projection.optionLabels.push_back(option.value);
  projection.options = std::move(options);
  return projection;
}

namespace {

// Keys are written for absent values too: rating, calendar and the calendar's end become null, so
// a reader sees the same set of keys for each file.
void write_file(json::Writer& w, const PropertyBrowserFile& f) {
  w.begin_object();
  w.key("path");
  w.string(f.path);
  w.key("workspaceId");
  w.string(f.workspace_id);
  w.key("fileId");
  w.string(f.file_id);
  w.key("workspaceRootPath");
  w.string(f.root);
  w.key("workspaceDisplayName");
  w.string(f.display_name);
  w.key("isDir");
  w.boolean(f.is_dir);
  w.key("available");
  w.boolean(f.available);
  w.key("tags");
  write_text_list(w, f.tags);
  w.key("rating");
  if (f.rating) {
    w.integer(*f.rating);
  } else {
    w.null();
  }
  w.key("calendar");
  if (f.calendar) {
    w.begin_object();
    w.key("start");
    w.integer(f.calendar->start);
    w.key("end");
    if (f.calendar->end) {
      w.integer(*f.calendar->end);
    } else {
      w.null();
    }
    w.key("includeTime");
    w.boolean(f.calendar->include_time);
    w.end_object();
  } else {
    w.null();
  }
  w.end_object();
}

// Takes borrowed pointers, so a reply can write a selection without copying files; the projection
// must outlive the call.
void write_files(json::Writer& w, const std::vector<const PropertyBrowserFile*>& files) {
  w.begin_array();
  for (const auto* f : files) write_file(w, *f);
  w.end_array();
}

// Writes two keys into an object the caller has already begun and will end, so it must be called
// between members, not on its own.
void write_options(json::Writer& w, const PropertyBrowserProjection& projection) {
  w.key("options");
  w.begin_array();
  for (const auto& option : projection.options) {
    w.begin_object();
    w.key("value");
    w.string(option.value);
    if (option.color) {
      w.key("color");
      write_json(w, *option.color);
    }
    w.key("icon");
    if (option.icon) {
      w.string(*option.icon);
    } else {
      w.null();
    }
    w.end_object();
  }
  w.end_array();
  w.key("optionLabels");
  write_text_list(w, projection.optionLabels);
}

// Each tag label with the number of files carrying it, and the number of files of each rating.
struct GroupCounts {
  std::vector<std::pair<std::string, std::size_t>> tags;
  // Index is rating minus one: slot 0 counts rating 1 and slot 4 counts rating 5.
  std::array<std::size_t, 5> ratings{};
};

// Counts by label in first-seen order. `at` maps a label to its position in `counts.tags`; its
// keys are views into the projection's strings, which stay alive throughout. Since `f.tags` holds
// no repeats, a file adds at most one to a label.
GroupCounts count_groups(const PropertyBrowserProjection& projection) {
  GroupCounts counts;
  std::unordered_map<std::string_view, std::size_t> at;
  for (const auto& f : projection.files) {
    for (const auto& label : f.tags) {
      auto [it, made] = at.try_emplace(label, counts.tags.size());
      if (made) counts.tags.emplace_back(label, 0);
      ++counts.tags[it->second].second;
    }
    // The range test guards the array index, whatever the projection holds.
    if (f.rating && *f.rating >= 1 && *f.rating <= 5) ++counts.ratings[static_cast<std::size_t>(*f.rating - 1)];
  }
  return counts;
}

// The tags (a file's labels each counted once) in the options' order of labels, and each rating
// from 5 down to 1 that some file has.
void write_groups(json::Writer& w, GroupCounts counts, const PropertyBrowserProjection& projection) {
  auto& tags = counts.tags;
  // Counts arrive in the order labels were first met, which depends on the workspaces and their
  // rows, so they are sorted here before writing.
  std::stable_sort(tags.begin(), tags.end(),
                   [](const auto& a, const auto& b) { return fs::folded_exact_order_less(a.first, b.first); });
  w.begin_object();
  w.key("tags");
  w.begin_array();
  for (const auto& [label, count] : tags) {
    w.begin_object();
    w.key("label");
    w.string(label);
    w.key("count");
    w.integer(static_cast<std::int64_t>(count));
    w.end_object();
  }
  w.end_array();
  w.key("ratings");
  w.begin_array();
  for (std::int64_t rating = 5; rating >= 1; --rating) {
    const std::size_t count = counts.ratings[static_cast<std::size_t>(rating - 1)];
    // Ratings without files are left out, so an empty projection gives an empty `ratings` array.
    if (count == 0) continue;
    w.begin_object();
    w.key("rating");
    w.integer(rating);
    w.key("count");
    w.integer(static_cast<std::int64_t>(count));
    w.end_object();
  }
  w.end_array();
  write_options(w, projection);
  w.end_object();
}

// One workspace's counts, added to `counts`: the active members of each tag id and of each
// rating (rounded, then held to 1..5, as the files read them).
Result<bool> add_workspace_counts(sqlite::Database& db, const std::unordered_map<std::string, std::string>& labels,
                                  std::unordered_map<std::string, std::size_t>& by_label, GroupCounts& counts) {
  // DISTINCT keeps repeated rows of one member and tag from counting twice. The count is per tag
  // id, so two ids sharing a label would count a member carrying both twice; the caller must rule
  // that out first.
  auto tags = db.query_rows<std::string, std::int64_t>(
      "SELECT o.tag_id, COUNT(DISTINCT o.member_id) FROM member_option_values o "
      "JOIN members m ON m.member_id = o.member_id "
      "WHERE o.global_slot = 'tags' AND m.lifecycle = 'active' GROUP BY o.tag_id");
  if (!tags) return fail(tags.error().message);
  for (const auto& [tag_id, count] : *tags) {
    auto label = labels.find(tag_id);
    if (label == labels.end()) continue;
    // `by_label` stores positions in `counts.tags`, so the two must be passed as a pair and start
    // empty together.
    auto [it, made] = by_label.try_emplace(label->second, counts.tags.size());
    if (made) counts.tags.emplace_back(label->second, 0);
    counts.tags[it->second].second += static_cast<std::size_t>(count);
  }
  // Repeats the projection's rule in SQL: real before integer, round, then hold to 1..5, so 4.5
  // counts as 5 and 0 as 1. Rows with neither number are excluded, and DISTINCT drops duplicate
  // pairs of member and rating.
  auto ratings = db.query_rows<std::int64_t, std::int64_t>(
      "SELECT r, COUNT(*) FROM (SELECT DISTINCT s.member_id, "
      "MIN(MAX(CAST(ROUND(COALESCE(s.real_value, s.integer_value)) AS INTEGER), 1), 5) AS r "
      "FROM member_scalar_values s JOIN members m ON m.member_id = s.member_id "
      "WHERE s.global_slot = 'rating' AND m.lifecycle = 'active' "
      "AND COALESCE(s.real_value, s.integer_value) IS NOT NULL) GROUP BY r");
  if (!ratings) return fail(ratings.error().message);
  for (const auto& [rating, count] : *ratings) {
    if (rating >= 1 && rating <= 5) counts.ratings[static_cast<std::size_t>(rating - 1)] += static_cast<std::size_t>(count);
  }
  return true;
}

// Trailing separators are cut first, so "/a/b/" gives "b" and not an empty name. The result is a
// view into `path` and lives only as long as it does.
std::string_view leaf_of(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  const auto cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The files of one group in the panel's order: leaf names under the locale's base collation, ties
// by the exact leaf name and then the exact path (both as JavaScript compares strings).
Result<std::string> write_members(const PropertyBrowserProjection& projection, const PropertyBrowserRequest& request) {
  // Equal flags mean both groups or neither were named, and either case fails.
  if (request.tag.has_value() == request.rating.has_value()) {
    return fail("A Property Browser members request names one group: a tag or a rating");
  }
  // The collation key is computed once per file so that the sort need not rebuild it at each
  // comparison. `leaf` and `file` borrow from the projection.
  struct Keyed {
    std::string key;
    std::string_view leaf;
    const PropertyBrowserFile* file;
  };
  const BaseCollation collation(request.locale.value_or("en"));
  std::vector<Keyed> members;
  for (const auto& f : projection.files) {
    const bool in = request.tag ? std::find(f.tags.begin(), f.tags.end(), *request.tag) != f.tags.end()
                                : f.rating && *f.rating == *request.rating;
    if (!in) continue;
    const std::string_view leaf = leaf_of(f.path);
    members.push_back({collation.key(leaf), leaf, &f});
  }
  std::sort(members.begin(), members.end(), [](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.leaf != b.leaf) return utf16_order_less(a.leaf, b.leaf);
    return utf16_order_less(a.file->path, b.file->path);
  });
  // An offset past the end is pulled back to the member count, giving an empty page. With 10
  // members, offset 8 and limit 5, `end` is 8 + min(5, 2) = 10. Taking the minimum before adding
  // also keeps a huge limit from overflowing.
  const std::size_t offset = std::min<std::size_t>(request.offset ? request.offset->value : 0, members.size());
  const std::size_t limit = request.limit ? request.limit->value : members.size();
  const std::size_t end = offset + std::min(limit, members.size() - offset);
  std::vector<const PropertyBrowserFile*> page;
  page.reserve(end - offset);
  for (std::size_t i = offset; i < end; ++i) page.push_back(members[i].file);
  json::Writer w;
  w.begin_object();
  w.key("count");
  // The count covers the whole group, not the page, and the offset written next is the clamped
  // one.
  w.integer(static_cast<std::int64_t>(members.size()));
  w.key("offset");
  w.integer(static_cast<std::int64_t>(offset));
  w.key("files");
  write_files(w, page);
  w.end_object();
  return std::move(w).take();
}

}  // namespace

// Dispatches on the shape. The projection is owned for the whole call, so the pointers and views
// the writers make into it stay valid until the text is finished.
Result<std::string> property_browser_reply(PropertyBrowserProjection projection,
                                           const std::optional<PropertyBrowserRequest>& request) {
  json::Writer w;
  if (!request) {
    write_property_browser_projection(w, projection);
  } else if (request->shape == "groups") {
    write_groups(w, count_groups(projection), projection);
  } else if (request->shape == "members") {
    return write_members(projection, *request);
  } else if (request->shape == "calendar") {
    // Files keep the projection's order here, so path order depends on an ordered build.
    std::vector<const PropertyBrowserFile*> dated;
    for (const auto& f : projection.files) {
      if (f.calendar) dated.push_back(&f);
    }
    w.begin_object();
    w.key("files");
    write_files(w, dated);
    w.end_object();
  } else {
    return fail("Unknown Property Browser reply shape: " + request->shape);
  }
  return std::move(w).take();
}

// Writes the files as they stand without sorting; their order was settled when the projection was
// built.
void write_property_browser_projection(json::Writer& w, const PropertyBrowserProjection& projection) {
  w.begin_object();
  w.key("files");
  w.begin_array();
  for (const auto& f : projection.files) write_file(w, f);
  w.end_array();
  w.key("tagsByPath");
  w.begin_object();
  for (const auto& [path, labels] : projection.tagsByPath) {
    w.key(path);
    write_text_list(w, labels);
  }
  w.end_object();
  write_options(w, projection);
  w.end_object();
}

// Adds up SQL counts per workspace, which is exact only while labels are unique across tag ids.
// That is checked first, and a repeated label switches to counting files from the projection,
// where a file's labels are already merged.
Result<std::string> property_browser_groups_reply(const fs::FolderStore& store) {
  auto tag_options = QX_TRY(read_tag_options(store));
  std::unordered_map<std::string_view, int> seen;
  for (const auto& [id, label] : tag_options.labels) {
    // Two tags of one label count a file carrying both once: only the files can tell.
    if (++seen[label] > 1) {
      // Built unordered, since the groups writer sorts labels itself and ignores `tagsByPath`.
      return property_browser_reply(QX_TRY(build_property_browser_projection(store, false)),
                                    PropertyBrowserRequest{"groups", {}, {}, {}, {}, {}});
    }
  }
  auto roots = QX_TRY(profile_answer(fs::list_structured_folder_roots(store)));
  auto access = QX_TRY(fs::require_workspace_access(store));
  GroupCounts counts;
  std::unordered_map<std::string, std::size_t> by_label;
  for (const auto& entry : roots) {
    if (!entry.summary) {
      fs::transitions::log_warning("Property Browser left out " + entry.root_path + ": " +
                                   entry.summary.error().message());
      continue;
    }
    // One workspace's counts are added only when all of them were read.
    GroupCounts own;
    // Must be new for each workspace, because its positions refer to this round's `own.tags`.
    std::unordered_map<std::string, std::size_t> own_labels;
    auto read = fs::with_workspace_reader(
        *access, entry.root_path, [&](sqlite::Database& db, const WorkspaceDescriptor&) -> Result<bool> {
          return add_workspace_counts(db, tag_options.labels, own_labels, own);
        });
    if (!read) {
      fs::transitions::log_warning("Property Browser left out " + entry.root_path + ": " + read.error());
      continue;
    }
    // Positions differ between the two lists: a label at 0 here may be at 3 in the total, so it is
    // looked up by name again before adding.
    for (auto& [label, count] : own.tags) {
      auto [it, made] = by_label.try_emplace(label, counts.tags.size());
      if (made) counts.tags.emplace_back(label, 0);
      counts.tags[it->second].second += count;
    }
    for (std::size_t i = 0; i < own.ratings.size(); ++i) counts.ratings[i] += own.ratings[i];
  }
  // Carries just the options, the part of a projection `write_groups` reads; `files` stays empty.
  PropertyBrowserProjection projection;
  for (const auto& option : tag_options.options) projection.optionLabels.push_back(option.value);
  projection.options = std::move(tag_options.options);
  json::Writer w;
  write_groups(w, std::move(counts), projection);
  return std::move(w).take();
}

}  // namespace quorex::workspace
