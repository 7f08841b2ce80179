/*
 * Locates the two journal folders under Quorex Home, hands each to its recovery routine and prints
 * the problems that come back. Both recoveries return nothing to their caller, so a home that
 * cannot be resolved simply skips them.
 */
#include "lib/rename_recovery.h"

#include <cstdio>
#include <system_error>

#include "core/quorex_home.h"
#include "services/archive/confined_folder.h"
#include "services/file_ops/bulk_rename_journal.h"

namespace quorex::lib {

Result<std::filesystem::path> bulk_rename_journal_dir() {
  return QX_TRY(home::resolve_quorex_home()) / "recovery" / "bulk-rename";
}

void recover_interrupted_bulk_renames() {
  auto folder = bulk_rename_journal_dir();
  std::error_code error;
  // The overload taking an error code does not throw: a folder that is absent or cannot be
  // examined answers false, and nothing is recovered.
  if (!folder || !std::filesystem::is_directory(*folder, error)) return;
  for (const std::string& problem : services::file_ops::recover_bulk_renames(*folder)) {
    std::fprintf(stderr, "quorex: interrupted bulk rename: %s\n", problem.c_str());
  }
}

Result<std::filesystem::path> extraction_journal_dir() {
  return QX_TRY(home::resolve_quorex_home()) / "recovery" / "extract";
}

void recover_interrupted_extractions() {
  auto folder = extraction_journal_dir();
  std::error_code error;
  if (!folder || !std::filesystem::is_directory(*folder, error)) return;
  for (const std::string& problem : services::archive::recover_extractions(*folder)) {
    std::fprintf(stderr, "quorex: interrupted extraction: %s\n", problem.c_str());
  }
}

}  // namespace quorex::lib
