/*
 * Saves a captured page in a fixed order: read the payload, find the destination folder, create
 * the note file, then register it as a member and set its properties inside one workspace writer
 * call. The file name comes from the title and is settled by exclusive creation, with a retry
 * under another name when an entry is already there. The note is on disk before the workspace is
 * touched, so errors after that point concern the registration or the properties, not the text.
 */
#include "capture_host/capture_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "capture_host/capture_destinations.h"
#include "core/durable_file.h"
#include "core/io_error.h"
#include "core/overloaded.h"
#include "core/unicode.h"
#include "core/uuid.h"
#include "core/write_all.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_data/member_registration.h"
#include "folder_store/workspace_data/property_batches.h"

namespace quorex::capture_host {

namespace fs = std::filesystem;
using workspace::PropertyType;

namespace {

// Counts kept characters, not bytes: 80 characters of three bytes each make a stem of 240 bytes.
constexpr std::size_t kStemLimit = 80;
// Names taken by others between test and creation before the write gives up.
constexpr int kCreateAttempts = 64;

// The length of the UTF-8 sequence starting with `lead` (the text is valid UTF-8).
std::size_t sequence_length(unsigned char lead) {
  // A lead of 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4. A continuation byte such
  // as 0x80 would count as 2, so callers must start on a character boundary.
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Takes one whole, non-empty UTF-8 sequence, since the first byte is read without a size test.
bool dropped_from_stem(std::string_view character) {
  auto c = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) {
    if (c < 0x20 || c == 0x7F) return true;
    return std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos;
  }
  // U+0080 to U+009F: C2 80 to C2 9F.
  return character.size() == 2 && c == 0xC2 && static_cast<unsigned char>(character[1]) <= 0x9F;
}

// Only the ends are touched: "..a.b." becomes "a.b".
std::string_view trim_full_stops(std::string_view text) {
  while (!text.empty() && text.front() == '.') text.remove_prefix(1);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

// stat follows links, so a dangling link reads as absent here. The exclusive open still refuses
// that name, and create_capture_note then remembers it as taken.
bool entry_exists(const fs::path& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

bool is_existing_folder(const fs::path& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the file exclusively and writes it whole; EEXIST is told apart for the caller.
Status create_exclusive(const fs::path& path, std::string_view bytes, bool& taken) {
  taken = false;
  // O_EXCL joins the test and the creation into one step, so an entry that appeared after
  // entry_exists is refused rather than overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Set only when open itself finds an entry. Later failures leave it false, which tells the
    // caller not to try another name.
    taken = errno == EEXIST;
    return fail(io_error_text(errno));
  }
  // The error arrives by value because close and unlink may change errno before the message is
  // built. Removing the file keeps a partly written note from staying behind.
  auto failed = [&](int error) -> Status {
    ::close(fd);
    ::unlink(path.c_str());
    return fail(io_error_text(error));
  };
  if (int error = write_all(fd, bytes); error != 0) return failed(error);
  if (::fsync(fd) != 0) return failed(errno);
  // The descriptor may already be released when close fails, so this branch does not go through
  // `failed`, which would close it a second time.
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(path.c_str());
    return fail(io_error_text(error));
  }
  return {};
}

// The `PropertyValue` a value sets on a property of this type; none when the type rules skip it.
std::optional<workspace::PropertyValue> capture_property_value(const workspace::PropertyDef& property,
                                                               const WriteValue& value) {
  const PropertyType type = property.type;
  workspace::PropertyValue out;
  // Each alternative fills only the fields of its own kind. A mismatch, such as text for a Number
  // property, gives none, and write_captured_page passes over that property without an error.
  return std::visit(
      Overloaded{
          [&](const write_value::Text& v) -> std::optional<workspace::PropertyValue> {
            if (type != PropertyType::Text && type != PropertyType::Url) return std::nullopt;
            out.valueText = v.text;
            return out;
          },
          [&](const write_value::Number& v) -> std::optional<workspace::PropertyValue> {
            if (type != PropertyType::Rating && type != PropertyType::Number) return std::nullopt;
            out.valueNumber = v.number;
            return out;
          },
          [&](const write_value::Boolean& v) -> std::optional<workspace::PropertyValue> {
            if (type != PropertyType::Boolean) return std::nullopt;
            out.valueBoolean = v.boolean;
            return out;
          },
          [&](const write_value::Date& v) -> std::optional<workspace::PropertyValue> {
            if (type != PropertyType::Date && type != PropertyType::Calendar && type != PropertyType::Time) {
              return std::nullopt;
            }
            out.valueDate = v.start;
            out.valueDateEnd = v.end;
            out.valueDateIncludeTime = v.include_time;
            return out;
          },
          [&](const write_value::Options& v) -> std::optional<workspace::PropertyValue> {
            const bool single = type == PropertyType::Select || type == PropertyType::Status;
            if (!single && type != PropertyType::MultiSelect && type != PropertyType::Tags) return std::nullopt;
            auto ids = select_capture_option_ids(v.ids, property);
            if (ids.empty()) return std::nullopt;
            // The list is not empty here, so this keeps the first known id: with options a and b,
            // the submitted ids x, b, a leave b, a and then b.
            if (single) ids.resize(1);
            out.selectedOptions = std::move(ids);
            return out;
          },
      },
      value);
}

// What the writer frame did: the member, and the first property that could not be set.
struct MemberWritten {
  Uuid member;
  std::optional<std::string> failed_property;
};

}  // namespace

std::vector<std::string> select_capture_option_ids(const std::vector<std::string>& submitted,
                                                   const workspace::PropertyDef& property) {
  // The views borrow the option texts inside `property`, which outlives this set.
  std::set<std::string_view> ids;
  if (property.config) {
    for (const auto& option : property.config->options) ids.insert(option.id);
  }
  std::vector<std::string> selected;
  for (const auto& id : submitted) {
    if (ids.contains(id)) selected.push_back(id);
  }
  return selected;
}

std::string capture_title_to_file_stem(std::string_view title) {
  std::string_view trimmed = trim_unicode_space(title);
  std::string stem;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < trimmed.size() && characters < kStemLimit;) {
    // The clamp keeps `i` within the text should the last sequence be cut short.
    std::size_t length = std::min(sequence_length(static_cast<unsigned char>(trimmed[i])), trimmed.size() - i);
    std::string_view character = trimmed.substr(i, length);
    i += length;
    // Dropped characters do not count towards the limit, so a title full of colons still yields up
    // to 80 kept ones.
    if (dropped_from_stem(character)) continue;
    stem += character;
    ++characters;
  }
  // The second trim is needed because dropping or cutting can bare a space at an end: "Draft :"
  // becomes "Draft " and then "Draft". The title "a/b: c." passes through "ab c." and ends as "ab
  // c.md".
  std::string_view cleaned = trim_full_stops(trim_unicode_space(stem));
  return std::string(cleaned.empty() ? std::string_view("Untitled") : cleaned) + ".md";
}

std::string unique_capture_note_path(const fs::path& folder, std::string_view name, const std::set<std::string>& taken) {
  // `taken` matters beyond the disk test: it holds names that creation refused although stat did
  // not see them.
  auto free = [&](const std::string& candidate) { return !taken.contains(candidate) && !entry_exists(folder / candidate); };
  if (free(std::string(name))) return std::string(name);
  // The number goes before the extension: "Page.md" leads to "Page (2).md", then "Page (3).md".
  std::string_view base = name;
  if (base.ends_with(".md")) base.remove_suffix(3);
  for (int n = 2; n <= 9999; ++n) {
    std::string candidate = fmt::format("{} ({}).md", base, n);
    if (free(candidate)) return candidate;
  }
  return fmt::format("{}-{}.md", base, Uuid::random_v4().to_string());
}

Result<std::string> create_capture_note(const fs::path& folder, std::string_view wanted, std::string_view markdown) {
  // Kept across attempts, since otherwise a dangling link would be offered again each time until
  // the attempts ran out.
  std::set<std::string> taken;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string name = unique_capture_note_path(folder, wanted, taken);
    bool exists = false;
    auto created = create_exclusive(folder / name, markdown, exists);
    if (created) {
      // create_exclusive has synced the file's bytes; its new directory entry needs the folder
      // synced as well.
      auto synced = sync_directory(folder);
      if (!synced) return fail("failed to write capture file: " + synced.error());
      return name;
    }
    // Only a taken name is worth another attempt; a full disk or a refused permission ends the
    // loop at once.
    if (!exists) return fail("failed to write capture file: " + created.error());
    taken.insert(std::move(name));
  }
  return fail("failed to write capture file: every free name was taken while writing");
}

Result<WriteResult, CaptureWriteError> write_captured_page(const folder_store::FolderStore& store,
                                                           const json::Value& payload) {
  auto write_error = [](std::string message) { return tl::unexpected(CaptureWriteError{"write", std::move(message)}); };
  auto request = read_payload<WritePayload>(payload);
  if (!request) return tl::unexpected(CaptureWriteError{"payload", request.error()});

  auto root = find_capture_destination(store, request->folder_id);
  if (!root) return write_error(root.error());
  const fs::path folder(root->root_path);
  // Tested before anything is created, so a missing folder is reported by its path rather than as
  // a failed file creation.
  if (!is_existing_folder(folder)) return write_error("Workspace Folder is unavailable: " + root->root_path);

  auto filename = create_capture_note(folder, capture_title_to_file_stem(request->title), request->markdown);
  if (!filename) return write_error(filename.error());
  const std::string note_path = (folder / *filename).string();

  // The note exists from here on, and the error returns below do not remove it.
  auto access = folder_store::require_workspace_access(store);
  if (!access) return write_error(access.error());
  // A schema that cannot be read leaves `by_id` empty: the note still becomes a member, and its
  // properties are passed over.
  auto schema = folder_store::read_workspace_schema(**access, root->root_path);
  std::unordered_map<std::string, const workspace::PropertyDef*> by_id;
  if (schema) {
    // The map points into `schema`, which must stay alive and unchanged until the writer call
    // returns.
    for (const auto& property : *schema) by_id.emplace(property.id, &property);
  }

  auto written = folder_store::with_workspace_writer(
      **access, root->root_path, folder_store::WorkspaceChangeKind::Catalog,
      [&](sqlite::Database& db, const workspace::WorkspaceDescriptor& descriptor) -> Result<MemberWritten> {
        // Membership comes first; if it fails, the lambda returns that error and no property is
        // tried.
        MemberWritten out{QX_TRY(workspace::ensure_workspace_member(db, descriptor, note_path, *filename)), {}};
        for (const auto& property : request->properties) {
          auto found = by_id.find(property.id);
          // Ids the schema does not know and types that are not writable are skipped silently.
          if (found == by_id.end() || !capture_property_writable(found->second->type)) continue;
          auto value = capture_property_value(*found->second, property.value);
          if (!value) continue;
          // One mutation per call, so a refused property does not hold back those after it.
          std::vector<workspace::WorkspacePropertyValueMutation> mutation{{property.id, std::move(*value)}};
          auto set = workspace::apply_property_mutations_atomic(store, db, descriptor, note_path, *filename, mutation);
          if (!set && !out.failed_property) {
            out.failed_property = fmt::format("note saved as {}, but property {} was not set: {}", note_path,
                                              property.id, set.error());
          }
        }
        // A property failure travels inside the value, so the writer call sees a success and the
        // member is still reported; the failure becomes an error only after the call.
        return out;
      });
  if (!written) return write_error(written.error());
  if (written->failed_property) return write_error(*written->failed_property);
  return WriteResult{request->folder_id, written->member.to_string(), *filename, note_path};
}

}  // namespace quorex::capture_host
