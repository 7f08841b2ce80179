/*
 * Turns cache documents into checksummed files and back. Encoding wraps a payload in an envelope
 * whose checksum covers the payload's compact JSON, then indents the whole. The two writers take
 * those finished bytes: one creates a file, the other swaps an existing one. Reading goes the
 * other way: inspect the path, load, parse, re-encode the payload and compare hashes, so a caller
 * gets a payload after its checksum has matched.
 */
#include "artifact_cache/checksummed_document.h"

#include <type_traits>

#include "core/blake3_hash.h"
#include "core/durable_file.h"
#include "core/staged_name.h"
#include "core/file_bytes.h"
#include "json/indent.h"

namespace quorex::artifact_cache {
namespace {

std::string write_error_text(const Status& status) { return status ? std::string() : status.error(); }

}  // namespace

template <CacheDocument T>
CacheResult<std::string> canonical_payload(const T& payload) {
  auto encoded = json::to_json(payload);
  if (!encoded) return invalid("failed to encode Artifact Cache document: " + encoded.error());
  return *std::move(encoded);
}

template <CacheDocument T>
CacheResult<std::string> encode_checksummed_document(const T& payload) {
  auto canonical = QX_TRY(canonical_payload(payload));
  // The hash covers the compact payload alone, while the file holds the indented envelope; hashing
  // the file's bytes will not reproduce it.
  Checksummed<T> envelope{payload, blake3_hex(canonical)};
  auto encoded = json::to_json(envelope);
  if (!encoded) return invalid("failed to encode Artifact Cache envelope: " + encoded.error());
  return json::indent_compact(*encoded);
}

CacheResult<void> write_new_checksummed_document(const std::filesystem::path& path, std::string_view bytes) {
  auto created = create_file_durably(path, bytes);
  if (created) return {};
  // The failing step selects the message: either the file could not be created, or a later step of
  // persisting it failed.
  const bool at_create = created.error().step == CreateFileError::Step::Create;
  return io_failure(at_create ? "failed to create checksummed Artifact Cache document"
                              : "failed to persist checksummed Artifact Cache document",
                    created.error().error);
}

CacheResult<void> replace_checksummed_document(const std::filesystem::path& path, std::string_view bytes) {
  auto written = write_file_durably(path, bytes, staged_name(path.filename().native(), staged_kind::save));
  if (!written) return invalid("failed to publish artifact generation pointer: " + write_error_text(written));
  return {};
}

template <CacheDocument T>
CacheResult<T> read_checksummed_document(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (error) return io_failure("failed to inspect checksummed Artifact Cache document", error);
  // Anything else than a regular file (a link, a folder, a pipe that would block) is refused.
  if (!std::filesystem::is_regular_file(status)) {
    return invalid("checksummed document is not an owned regular file: " + path.string());
  }
  auto bytes = read_file_bytes(path);
  if (!bytes) return io_failure("failed to read checksummed Artifact Cache document", bytes.error());
  // The choice must be made at compile time, because the two parsers return different types and
  // the lambda can have only one.
  auto envelope = [&] {
    if constexpr (std::is_same_v<T, CurrentGenerationPointer>) return parse_checksummed_pointer(*bytes);
    else return parse_checksummed_manifest(*bytes);
  }();
  if (!envelope) return invalid("failed to decode " + path.string() + ": " + envelope.error().display());
  // Comparing a fresh encoding makes the check blind to whitespace but not to values. It also ties
  // stored files to the encoder: reordering the fields in json_description would make existing
  // documents fail with a mismatch.
  auto canonical = json::to_json(envelope->payload);
  if (!canonical) return invalid("failed to verify Artifact Cache document: " + canonical.error());
  if (blake3_hex(*canonical) != envelope->checksum) return invalid("checksum mismatch for " + path.string());
  return std::move(envelope->payload);
}

// The template bodies live here, so each document type needs its instantiations listed below as
// well as a place in CacheDocument.
template CacheResult<std::string> canonical_payload(const CurrentGenerationPointer&);
template CacheResult<std::string> canonical_payload(const ArtifactGenerationManifest&);
template CacheResult<std::string> encode_checksummed_document(const CurrentGenerationPointer&);
template CacheResult<std::string> encode_checksummed_document(const ArtifactGenerationManifest&);
template CacheResult<CurrentGenerationPointer> read_checksummed_document(const std::filesystem::path&);
template CacheResult<ArtifactGenerationManifest> read_checksummed_document(const std::filesystem::path&);

}  // namespace quorex::artifact_cache
