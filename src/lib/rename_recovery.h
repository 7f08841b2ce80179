#pragma once

#include <filesystem>

#include "core/result.h"

namespace quorex::lib {

// recovery/bulk-rename under Quorex Home: where running bulk renames keep their journals.
Result<std::filesystem::path> bulk_rename_journal_dir();

// recovery/extract under Quorex Home: where running extractions journal their private folders.
Result<std::filesystem::path> extraction_journal_dir();

// Removes the private folders of extractions a crash interrupted; problems go to standard error.
void recover_interrupted_extractions();

// Rolls back the bulk renames a crash interrupted, before anything else touches the files;
// what could not be put back is written to standard error.
void recover_interrupted_bulk_renames();

}  // namespace quorex::lib
