#include "capture_host/pending_capture_open.h"

#include <mutex>
#include <system_error>

#include "core/durable_file.h"
#include "core/staged_name.h"
#include "core/io_error.h"
#include "core/quorex_home.h"
#include "core/read_file.h"

namespace quorex::capture_host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "pending-capture-open.json";
constexpr const char* kTempPrefix = ".pending-capture-open-";

// Takes in this process run one at a time, so two windows never both get one payload.
std::mutex take_mutex;

// Moves the pending file aside under a name of its own, so that a write landing during the
// take creates a new pending file instead of being deleted unseen. None when nothing waits;
// the pending file itself when it cannot be moved.
std::optional<fs::path> claim(const fs::path& path) {
  const fs::path claimed = path.parent_path() / temporary_name(kTempPrefix, ".claim");
  std::error_code error;
  fs::rename(path, claimed, error);
  if (!error) return claimed;
  if (error == std::errc::no_such_file_or_directory) return std::nullopt;
  return path;
}

}  // namespace

Result<fs::path> pending_capture_open_path() { return QX_TRY(home::resolve_quorex_home()) / "state" / kFileName; }

Status write_pending_capture_open(const OpenPayload& payload) {
  QX_TRY_VOID(home::ensure_quorex_home_layout());
  const auto path = QX_TRY(pending_capture_open_path());
  auto bytes = encode_open_payload_indented(payload);
  if (!bytes) return fail("failed to serialize pending capture open: " + bytes.error());
  auto written = write_file_durably_in_steps(path, *bytes, staged_name(path.filename().native(), staged_kind::save));
  if (!written) return fail("failed to write pending capture open: " + written.error().cause);
  return {};
}

Result<std::optional<OpenPayload>> take_pending_capture_open() {
  const auto path = QX_TRY(pending_capture_open_path());
  std::scoped_lock lock(take_mutex);
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::optional<OpenPayload>{};
  const auto claimed = claim(path);
  if (!claimed) return std::optional<OpenPayload>{};

  auto bytes = read_whole_file(*claimed);
  if (!bytes) {
    if (*claimed != path) {
      // Put it back unless a newer open has taken its place.
      fs::create_hard_link(*claimed, path, error);
      fs::remove(*claimed, error);
    }
    return fail("failed to read pending capture open: " + bytes.error());
  }
  fs::remove(*claimed, error);

  auto payload = json::from_text<OpenPayload>(*bytes);
  if (!payload) return fail("pending capture open is invalid: " + payload.error().display());
  return std::optional<OpenPayload>(std::move(*payload));
}

}  // namespace quorex::capture_host
