#include "artifact_cache/documents.h"

namespace quorex::artifact_cache {

ArtifactGenerationManifest new_manifest(const GenerationId& id, std::uint64_t created_at_unix_ms) {
  return {kDocumentFormatVersion, id, created_at_unix_ms, {kNamespaceNames.begin(), kNamespaceNames.end()}};
}

Result<Checksummed<CurrentGenerationPointer>, json::ReadError> parse_checksummed_pointer(std::string_view bytes) {
  return json::from_text<Checksummed<CurrentGenerationPointer>>(bytes);
}

Result<Checksummed<ArtifactGenerationManifest>, json::ReadError> parse_checksummed_manifest(std::string_view bytes) {
  return json::from_text<Checksummed<ArtifactGenerationManifest>>(bytes);
}

}  // namespace quorex::artifact_cache
