/*
 * Names state files, backs up and writes the session file, and prepares the layout records and
 * values that go with it. Paths are derived from Quorex Home on each call, except in the writer,
 * which takes its path from the caller. Results that are paths leave as text and are therefore
 * checked for UTF-8 first.
 */
#include "lib/session_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <set>

#include <fmt/format.h>

#include "core/durable_file.h"
#include "core/io_error.h"
#include "core/quorex_home.h"
#include "core/unicode.h"
#include "core/utf8.h"
#include "core/write_all.h"
#include "json/write.h"
#include "core/staged_name.h"

namespace quorex::lib {

namespace fs = std::filesystem;

namespace {

// Owns one file descriptor and closes it on every way out of a scope; copying is disabled because
// two owners would close the same number twice. A negative value means nothing is held.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Copies everything from `in` to `out` and flushes `out`; answers errno on failure.
int copy_and_flush(int in, int out) {
  char buffer[64 * 1024];
  while (true) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data arrived, so it is simply tried again.
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    if (int error = write_all(out, {buffer, static_cast<std::size_t>(n)}); error != 0) return error;
  }
  // Success is reported only after the flush, so a write error that surfaces late still counts as
  // a failed copy.
  return ::fsync(out) == 0 ? 0 : errno;
}

// Pretty JSON with two-space indentation; keys of a value tree are in byte order already.
void write_pretty(std::string& out, const json::Value& value, int depth) {
  // Members sit one level deeper than their closing bracket: at depth 0 they get two spaces and
  // the bracket none, at depth 1 four and two.
  const std::string indent(static_cast<std::size_t>(depth + 1) * 2, ' ');
  const std::string closing(static_cast<std::size_t>(depth) * 2, ' ');
  if (value.is_object() && !value.empty()) {
    out += "{\n";
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first) out += ",\n";
      first = false;
      out += indent;
      json::append_quoted(out, key);
      out += ": ";
      write_pretty(out, member, depth + 1);
    }
    out += "\n" + closing + "}";
  } else if (value.is_array() && !value.empty()) {
    out += "[\n";
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ",\n";
      first = false;
      out += indent;
      write_pretty(out, element, depth + 1);
    }
    out += "\n" + closing + "]";
  } else {
    json::Writer writer;
    writer.raw(value);
    out += writer.text();
  }
}

std::int64_t now_unix_ms() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  // A clock set before 1970 gives 0 rather than a negative time.
  return ms < 0 ? 0 : ms;
}

}  // namespace

Result<std::string> get_state_file_path(std::string_view name) {
  const std::string_view trimmed = trim_unicode_space(name);
  if (trimmed.empty()) return fail("Empty state file name");
  // Separators and ".." are refused so that the name stays a single file inside the state folder.
  if (trimmed.find_first_of("/\\") != std::string_view::npos || trimmed.find("..") != std::string_view::npos) {
    return fail("Invalid state file name");
  }
  std::string file_name(trimmed);
  // Both "tabs" and "tabs.json" lead to tabs.json; the check is case-sensitive, so "tabs.JSON"
  // becomes tabs.JSON.json.
  if (!file_name.ends_with(".json")) file_name += ".json";
  QX_TRY_VOID(home::ensure_quorex_home_layout());
  const auto state = QX_TRY(home::resolve_quorex_home()) / "state";
  std::error_code error;
  fs::create_directories(state, error);
  if (error) return fail("Failed to create state dir: " + io_error_text(error));
  auto path = fs::absolute(state / file_name, error);
  if (error) path = state / file_name;
  if (!is_valid_utf8(path.string())) return fail("State file path is not valid UTF-8");
  return path.string();
}

Result<std::string> backup_session_state() {
  QX_TRY_VOID(home::ensure_quorex_home_layout());
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (seconds < 0) return fail("System time is before Unix epoch: the clock reads before 1970");
  const auto state = QX_TRY(home::resolve_quorex_home()) / "state";
  const auto source = state / "session.json";
  std::error_code error;
  if (!fs::is_regular_file(source, error)) return fail("Session store does not exist at " + source.string());

  fs::path backup;
  Fd out;
  // Backups made within the same second are told apart by a suffix: at second 1700000000 the first
  // name ends in 1700000000.json, the next in 1700000000-1.json, up to -999.
  for (int n = 0; n <= 999 && out.get() < 0; ++n) {
    const auto candidate = state / (n == 0 ? fmt::format("session-layout-recovery-{}.json", seconds)
                                           : fmt::format("session-layout-recovery-{}-{}.json", seconds, n));
    // O_EXCL makes the test for an existing file and the creation one step, so an earlier backup
    // is never overwritten, even when two processes pick the same name.
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      out.reset(fd);
      backup = candidate;
    } else if (errno != EEXIST) {
      // Only a taken name is worth another number; other errors, such as a missing permission, end
      // the search.
      return fail("Failed to create session-store backup at " + candidate.string() + ": " + io_error_text(errno));
    }
  }
  if (out.get() < 0) return fail("Could not allocate a unique timestamped session backup name");

  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  // errno is saved at once, before the removal of the partial backup below can change it.
  const int failed = in.get() < 0 ? errno : copy_and_flush(in.get(), out.get());
  if (failed != 0) {
    ::unlink(backup.c_str());
    return fail("Failed to back up session store from " + source.string() + " to " + backup.string() + ": " +
                io_error_text(failed));
  }
  auto absolute = fs::absolute(backup, error);
  const std::string text = (error ? backup : absolute).string();
  if (!is_valid_utf8(text)) return fail("Session backup path is not valid UTF-8");
  return text;
}

Status write_session_json(const fs::path& path, const json::Value& object) {
  std::string bytes;
  write_pretty(bytes, object, 0);
  bytes += '\n';
  // A bare file name such as "session.json" is refused; the path must name its folder.
  if (!path.has_parent_path()) return fail("session.json has no parent");
  // Synced before it replaces the old file, so a crash cannot leave an empty session.
  auto written = write_file_durably_in_steps(path, bytes, staged_name(path.filename().native(), staged_kind::save));
  if (!written) {
    using Step = DurableWriteError::Step;
    const auto step = written.error().step;
    // The failed step chooses the message: replacing the file or syncing its folder counts as
    // publishing, everything else as writing the temporary file.
    if (step == Step::Replace || step == Step::SyncFolder) return fail("Failed to publish session.json: " + written.error().cause);
    return fail("Failed to write session.json temp: " + written.error().cause);
  }
  return {};
}

Result<std::string> encode_session_value(json::Value value) {
  auto text = json::to_json(value);
  if (!text) return fail("Failed to serialize session value: " + text.error());
  return std::move(*text);
}

// Earlier records keep their names and later ones give way, so the order of the list matters.
void make_layout_names_unique(std::vector<app_store::LayoutRecord>& layouts) {
  std::set<std::string> taken;
  for (auto& layout : layouts) {
    std::string base(trim_unicode_space(layout.name));
    if (base.empty()) base = "Layout";
    std::string candidate = base;
    // Names are compared in lower case but stored as written: "Work", "work", "Work" become
    // "Work", "work 2", "Work 3". Each numbered candidate is checked too, since a user may already
    // have chosen it.
    for (int k = 2; taken.contains(to_lower_full(candidate)); ++k) candidate = base + " " + std::to_string(k);
    taken.insert(to_lower_full(candidate));
    layout.name = std::move(candidate);
  }
}

app_store::LayoutRecord new_default_layout_record(std::string snapshot_json) {
  app_store::LayoutRecord record;
  record.id = temporary_name("", "");
  record.name = "Default";
  record.snapshot_json = std::move(snapshot_json);
  // One clock reading fills both fields, so a new record's two times are equal.
  record.created_at_unix_ms = record.updated_at_unix_ms = now_unix_ms();
  return record;
}

}  // namespace quorex::lib
