/*
 * Decides where an artifact belongs in the current generation and keeps that generation within a
 * byte budget. Each operation opens the current generation anew, so a path belongs to the
 * generation that was current at that call and does not follow a later rotation. Path parts are
 * validated before a folder is created. The budget works on the list from the generation walk,
 * oldest files first.
 */
#include "artifact_cache/placement.h"

#include <algorithm>
#include <string>

#include "artifact_cache/generation_walk.h"
#include "artifact_cache/generations.h"

namespace quorex::artifact_cache {
namespace fs = std::filesystem;

namespace {

bool is_lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Dots and slashes are refused, so an id is always a single folder name and never "..".
bool valid_provider_id(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return is_lower_alnum(c) || c == '-'; });
}

bool valid_fingerprint(std::string_view fingerprint) {
  return fingerprint.size() >= 16 && std::all_of(fingerprint.begin(), fingerprint.end(), is_hex_digit);
}

// Dots and capitals are refused: "png" passes, "tar.gz" and "PNG" do not.
bool valid_extension(std::string_view extension) {
  return !extension.empty() && std::all_of(extension.begin(), extension.end(), is_lower_alnum);
}

CacheResult<ArtifactGeneration> require_current_generation(const fs::path& root) {
  auto current = QX_TRY(open_current_artifact_generation(root));
  if (!current) return invalid("Artifact Cache has no current generation");
  return *std::move(current);
}

}  // namespace

CacheResult<fs::path> artifact_provider_dir(const fs::path& root, ArtifactNamespace ns, std::string_view provider_id,
                                            std::uint32_t schema_version) {
  if (!valid_provider_id(provider_id)) return invalid("invalid artifact provider id: " + std::string(provider_id));
  const auto generation = QX_TRY(require_current_generation(root));
  // For Metadata, provider "demo" and schema version 3 this ends in metadata/demo/3.
  const fs::path dir =
      generation.dir / namespace_name(ns) / std::string(provider_id) / std::to_string(schema_version);
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return io_failure("failed to create artifact provider directory", error);
  return dir;
}

CacheResult<fs::path> artifact_file_path(const fs::path& root, ArtifactNamespace ns, std::string_view provider_id,
                                         std::uint32_t schema_version, std::string_view fingerprint,
                                         std::string_view extension) {
  // Both checks come before artifact_provider_dir, which creates folders; a bad fingerprint or
  // extension therefore leaves nothing on disk.
  if (!valid_fingerprint(fingerprint)) return invalid("invalid artifact fingerprint");
  if (!valid_extension(extension)) return invalid("invalid artifact extension: " + std::string(extension));
  const auto dir = QX_TRY(artifact_provider_dir(root, ns, provider_id, schema_version));
  return dir / (std::string(fingerprint) + "." + std::string(extension));
}

CacheResult<ArtifactBudgetReport> enforce_artifact_budget(const fs::path& root, std::uint64_t budget_bytes) {
  const auto generation = QX_TRY(require_current_generation(root));
  auto entries = QX_TRY(walk_artifact_generation(generation.dir));
  ArtifactBudgetReport report;
  for (const auto& entry : entries) report.total_bytes += entry.size_bytes;
  report.remaining_bytes = report.total_bytes;
  if (report.total_bytes <= budget_bytes) return report;

  // A stable sort keeps files with equal times in the order the walk found them.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.modified_unix_ms < b.modified_unix_ms; });
  // With sizes 40, 30 and 50 from oldest to newest and a budget of 60, the total is 120; removing
  // the first leaves 80, the second 50, and the loop stops with two files removed.
  for (const auto& entry : entries) {
    if (report.remaining_bytes <= budget_bytes) break;
    std::error_code error;
    // A file that is already gone gives false without an error. It is passed over like a failed
    // removal, so the report counts only deletions made here.
    if (!fs::remove(entry.path, error) || error) continue;
    // The clamp keeps the unsigned remainder from wrapping below zero.
    report.remaining_bytes -= std::min(entry.size_bytes, report.remaining_bytes);
    ++report.removed_files;
  }
  return report;
}

}  // namespace quorex::artifact_cache
