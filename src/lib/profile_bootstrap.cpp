/*
 * Makes a home usable by creating whichever of its folders, profile document and databases are
 * missing, then makes sure the artifact cache has a current generation. Files already there are
 * left as they are, so bootstrap_profile can be called again, and after a failure the next call
 * picks up what is still missing. The steps run in a fixed order and the first failure ends the
 * call with its reason.
 */
#include "lib/profile_bootstrap.h"

#include <system_error>

#include "app_store/app_database.h"
#include "artifact_cache/generations.h"
#include "artifact_cache/publication.h"
#include "core/durable_file.h"
#include "core/io_error.h"
#include "folder_store/profile_database.h"
#include "plugin_store/plugin_database.h"
#include "core/staged_name.h"

namespace quorex::lib {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProfileDocument = "{\n  \"documentVersion\": 1,\n  \"profileEpoch\": 2\n}\n";

// Follows links, so a link to a regular file counts. A failed check reads as missing and leads to
// an attempt to create the file.
bool is_regular(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

Status bootstrap_profile(const fs::path& quorex_home, const fs::path& cache_root) {
  // The folders come first because the files below are placed in them. One that already exists is
  // not an error.
  for (const char* folder : {"data", "state", "workspaces", "plugins", "themes"}) {
    std::error_code error;
    fs::create_directories(quorex_home / folder, error);
    if (error) return fail(std::string("Failed to create ") + folder + ": " + io_error_text(error));
  }
  const auto profile = quorex_home / "profile.json";
  if (!is_regular(profile)) {
    // Written through a synced temporary like every other file the core owns, so a crash
    // cannot leave a half-written epoch document that would later trigger a reset.
    auto written = write_file_durably_in_steps(profile, kProfileDocument, staged_name(profile.filename().native(), staged_kind::save));
    if (!written) return fail("Failed to write profile epoch: " + written.error().cause);
  }
  // Here and for the two databases below, just the presence of the file is tested, not its
  // contents.
  if (const auto path = folder_store::profile_database_path(quorex_home); !is_regular(path)) {
    auto created = folder_store::create_profile_store(path, folder_store::new_profile_store_seed());
    if (!created) return fail(created.error().message());
  }
  if (const auto path = quorex_home / "data" / "app.db"; !is_regular(path)) {
    QX_TRY(app_store::create_app_db(path));
  }
  if (const auto path = quorex_home / "data" / "plugins.db"; !is_regular(path)) {
    auto created = plugin_store::create_plugin_store(path);
    if (!created) return fail(created.error().message());
  }
  // Unlike the steps above, this has no existence test in front and runs on each call that gets
  // this far. It works under cache_root, not under the home.
  auto generation = artifact_cache::ensure_current_artifact_generation(cache_root / "artifact-cache",
                                                                       artifact_cache::current_unix_ms());
  if (!generation) return fail(generation.error().text());
  return {};
}

}  // namespace quorex::lib
