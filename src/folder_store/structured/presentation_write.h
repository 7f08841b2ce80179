#pragma once

// The crash-safe write of presentation.json: staged beside it, journalled in metadata.db,
// moved over it in one rename and finalized in a second transaction; an interrupted write is
// finished on the next open or write, and a hand edit is adopted while nothing is pending.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/uuid.h"
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/structured/presentation_document.h"

namespace quorex::folder_store::structured {

struct PresentationWriteCheckpoint {
  Uuid operation_id{};
  std::optional<std::string> expected_hash;
  std::string target_hash;
  std::uint64_t target_presentation_revision = 0;
  std::string staged_file_name;
};

struct PresentationWriteOutcome {
  bool written = false;
  std::optional<std::uint32_t> format_version;  // 1 when written
  std::uint64_t presentation_revision = 0;
  std::uint64_t commit_revision = 0;
  Uuid folder_id{};
  Uuid store_generation{};
};

// "." + target name + ".quorex-write-" + operation id + ".tmp".
std::string staged_file_name_for(std::string_view target_name, const Uuid& operation_id);

// The observed hash of a bundle file, none when it does not exist; a directory or a link is
// Invalid "{label} must be a regular file inside its bundle".
StructuredResult<std::optional<std::string>> hash_bundle_file(const std::filesystem::path& path,
                                                              std::string_view label);

// rename(2) over the target after the source was flushed, then a flush of the directory.
StructuredResult<void> replace_file_atomically(const std::filesystem::path& source,
                                               const std::filesystem::path& target);

// Best effort: a failure to open or flush the directory is ignored.
void sync_directory_best_effort(const std::filesystem::path& directory);

StructuredResult<PresentationWriteOutcome> write_structured_presentation(StructuredFolderDatabase& bundle,
                                                                         std::uint64_t expected_revision,
                                                                         StructuredPresentationDocument document,
                                                                         std::uint64_t now_ms);

StructuredResult<PresentationWriteOutcome> stage_presentation_write(StructuredFolderDatabase& bundle,
                                                                    std::uint64_t base_revision,
                                                                    const std::optional<std::string>& expected_hash,
                                                                    StructuredPresentationDocument document,
                                                                    std::uint64_t now_ms);

StructuredResult<PresentationWriteOutcome> finalize_presentation_write(StructuredFolderDatabase& bundle,
                                                                       const PresentationWriteCheckpoint& checkpoint,
                                                                       std::uint64_t now_ms);

// Finishes a pending write. One whose base was replaced by a valid document (or removed) is
// abandoned, so the hand edit can be adopted; an isolated file still blocks it.
StructuredResult<void> resume_pending_presentation_write(StructuredFolderDatabase& bundle, std::uint64_t now_ms);

StructuredResult<void> reconcile_external_presentation(StructuredFolderDatabase& bundle, std::uint64_t now_ms);

StructuredResult<void> verify_presentation_stage(const std::filesystem::path& staged_path,
                                                 const PresentationWriteCheckpoint& checkpoint);
StructuredResult<void> verify_presentation_unchanged(const std::filesystem::path& root,
                                                     const PresentationWriteCheckpoint& checkpoint);
StructuredResult<void> publish_presentation_stage(const std::filesystem::path& root, std::string_view staged_file_name);

}  // namespace quorex::folder_store::structured
