/*
 * Turns a listing into two compact forms built from shared pieces: a JSON object of columns, and a
 * binary block whose numbers lie in fixed-width columns. In both, an entry is known by its
 * position, so the columns must be written from the same `entries` in the same order. Fields that
 * few entries have go through write_rare_fields as pairs instead of a full column. pack_listing
 * builds its JSON header first, because the header's length decides where the numbers start.
 */
#include "services/files/listing_encoding.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

namespace quorex::files {

namespace {

// Tells whether a reader can rebuild the path from `folder` and the name, so that it need not be
// written. For "/home/a" and "b.txt", prefix is 8 and the path must have 8 + 5 = 13 bytes; for "/"
// the folder is itself the separator, so prefix is 1. The length is compared first, which keeps
// path[prefix - 1] inside the text.
bool is_usual_path(std::string_view folder, const FileEntry& entry) {
  const std::string_view path = entry.path;
  const bool rooted = folder == "/";
  const std::size_t prefix = rooted ? 1 : folder.size() + 1;
  return path.size() == prefix + entry.name.size() && path.starts_with(folder) && path[prefix - 1] == '/' &&
         path.substr(prefix) == entry.name;
}

// An entry with is_dir and is_symlink set gives 2 + 16 = 18. The packed form stores the sum in one
// byte, so 128 is the highest bit that could still be added.
unsigned flags_of(const FileEntry& e) {
  return (e.is_file ? kColumnIsFile : 0) | (e.is_dir ? kColumnIsDir : 0) | (e.is_workspace ? kColumnIsWorkspace : 0) |
         (e.is_child_workspace ? kColumnIsChildWorkspace : 0) | (e.is_symlink ? kColumnIsSymlink : 0) |
         (e.symlink_broken ? kColumnSymlinkBroken : 0) | (e.online_only ? kColumnOnlineOnly : 0);
}

template <class Get>
void write_times(json::Writer& w, const std::vector<FileEntry>& entries, Get get) {
  w.begin_array();
  for (const auto& e : entries) {
    const auto& value = get(e);
    // An absent time keeps its place as null; leaving it out would shift the later values onto
    // other entries.
    if (value) {
      w.integer(*value);
    } else {
      w.null();
    }
  }
  w.end_array();
}

// The rare fields, as [index, value] pairs.
Status write_rare_fields(json::Writer& w, std::string_view folder, const std::vector<FileEntry>& entries) {
  w.key("paths");
  w.begin_array();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (is_usual_path(folder, entries[i])) continue;
    w.begin_array();
    w.integer(i);
    w.string(entries[i].path);
    w.end_array();
  }
  w.end_array();
  w.key("symlinkTargets");
  w.begin_array();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].symlink_target) continue;
    w.begin_array();
    w.integer(i);
    w.string(*entries[i].symlink_target);
    w.end_array();
  }
  w.end_array();
  // [text, bytes] of each path that is not UTF-8: the page sends the bytes back for the text.
  w.key("encodedPaths");
  w.begin_array();
  for (const auto& e : entries) {
    if (!e.path_encoded) continue;
    w.begin_array();
    w.string(e.path);
    w.string(*e.path_encoded);
    w.end_array();
  }
  w.end_array();
  w.key("exif");
  w.begin_array();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].exif_data) continue;
    w.begin_array();
    w.integer(i);
    QX_TRY_VOID(json::write_with(w, *entries[i].exif_data));
    w.end_array();
  }
  w.end_array();
  return {};
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

// `at` is a copy that moves on 8 bytes per value, so the caller passes only the start of the
// column. A double holds whole numbers exactly up to 2^53; larger ones are rounded.
template <class Get>
void put_f64s(std::vector<std::uint8_t>& out, std::size_t at, const std::vector<FileEntry>& entries, Get get) {
  for (const auto& e : entries) {
    const double value = get(e);
    std::memcpy(out.data() + at, &value, sizeof value);
    at += sizeof value;
  }
}

// A column of doubles has no null, and 0 is a real time, the start of 1970.
double time_or_nan(const std::optional<std::int64_t>& ms) {
  return ms ? static_cast<double>(*ms) : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

bool accepts_media_type(std::optional<std::string_view> accept, std::string_view media_type) {
  if (!accept) return false;
  std::string_view rest = *accept;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    item = item.substr(0, item.find(';'));
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item == media_type) return true;
    // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the last item
    // would be read forever.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

Status write_listing_columns(json::Writer& w, std::string_view folder, const std::vector<FileEntry>& entries) {
  // Counts a separator for every name, one more than is written; the sum only sizes buffers.
  std::size_t name_bytes = 0;
  for (const auto& e : entries) name_bytes += e.name.size() + 1;
  w.reserve(name_bytes + entries.size() * 40 + 128);
  w.begin_object();
  w.key("count");
  w.integer(entries.size());
  w.key("names");
  std::string names;
  names.reserve(name_bytes);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) names += '/';
    names += entries[i].name;
  }
  w.string(names);
  w.key("flags");
  w.begin_array();
  for (const auto& e : entries) w.integer(flags_of(e));
  w.end_array();
  w.key("size");
  w.begin_array();
  for (const auto& e : entries) w.integer(e.size);
  w.end_array();
  w.key("created");
  write_times(w, entries, [](const FileEntry& e) -> const auto& { return e.created; });
  w.key("modified");
  write_times(w, entries, [](const FileEntry& e) -> const auto& { return e.modified; });
  QX_TRY_VOID(write_rare_fields(w, folder, entries));
  w.end_object();
  return {};
}

Result<std::vector<std::uint8_t>> pack_listing(std::string_view folder, const std::vector<FileEntry>& entries,
                                               const std::function<Status(json::Writer&)>& header_members) {
  static_assert(std::endian::native == std::endian::little, "the packed form is written in the machine's order");
  constexpr std::size_t kFixed = 20;
  if (entries.size() > std::numeric_limits<std::uint32_t>::max()) return fail("Listing too large to pack");
  json::Writer w;
  w.begin_object();
  // The callback writes into the object opened above, so it must close whatever it opens and avoid
  // the four keys that write_rare_fields adds.
  QX_TRY_VOID(header_members(w));
  QX_TRY_VOID(write_rare_fields(w, folder, entries));
  w.end_object();
  const std::string header = std::move(w).take();
  // Separators stand only between names: "a.txt" and "b" take 1 + 5 + 1 = 7 bytes. The empty
  // listing is a case of its own because 0 - 1 would wrap to a huge size.
  std::size_t name_bytes = entries.empty() ? 0 : entries.size() - 1;
  for (const auto& e : entries) name_bytes += e.name.size();
  if (header.size() > std::numeric_limits<std::uint32_t>::max() || name_bytes > std::numeric_limits<std::uint32_t>::max()) {
    return fail("Listing too large to pack");
  }
  // Rounds up to a multiple of 8 so that the doubles are aligned within the block. With a header
  // of 30 bytes, 50 becomes 56; for two entries the sizes then start at 56, created at 72,
  // modified at 88, the flags at 104 and the names at 106.
  const std::size_t numbers = (kFixed + header.size() + 7) / 8 * 8;
  const std::size_t count = entries.size();
  // Each entry takes three doubles and a flag byte, 25 bytes. The vector starts zeroed, which
  // provides the padding after the header.
  std::vector<std::uint8_t> out(numbers + count * 25 + name_bytes);
  std::memcpy(out.data(), "QXLP", 4);
  put_u32(out, 4, kListingPackedVersion);
  put_u32(out, 8, static_cast<std::uint32_t>(count));
  put_u32(out, 12, static_cast<std::uint32_t>(header.size()));
  put_u32(out, 16, static_cast<std::uint32_t>(name_bytes));
  std::memcpy(out.data() + kFixed, header.data(), header.size());
  put_f64s(out, numbers, entries, [](const FileEntry& e) { return static_cast<double>(e.size); });
  put_f64s(out, numbers + count * 8, entries, [](const FileEntry& e) { return time_or_nan(e.created); });
  put_f64s(out, numbers + count * 16, entries, [](const FileEntry& e) { return time_or_nan(e.modified); });
  std::size_t at = numbers + count * 24;
  for (const auto& e : entries) out[at++] = static_cast<std::uint8_t>(flags_of(e));
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out[at++] = '/';
    std::memcpy(out.data() + at, entries[i].name.data(), entries[i].name.size());
    at += entries[i].name.size();
  }
  return out;
}

}  // namespace quorex::files
