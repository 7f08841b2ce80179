/*
 * Builds the content of a new generation's manifest and decodes both kinds of document. Parsing
 * only carries the checksum along; read_checksummed_document compares it.
 */
#include "artifact_cache/documents.h"

namespace quorex::artifact_cache {

std::vector<std::string> artifact_namespace_names(const std::array<ArtifactNamespace, 4>& namespaces) {
  std::vector<std::string> names;
  names.reserve(namespaces.size());
  for (ArtifactNamespace ns : namespaces) names.emplace_back(namespace_name(ns));
  return names;
}

ArtifactGenerationManifest new_manifest(const GenerationId& id, std::uint64_t created_at_unix_ms) {
  using enum ArtifactNamespace;
  // Keep this order equal to kNamespaceNames: open_artifact_generation compares the lists position
  // by position and refuses a manifest whose names are swapped.
  return {kDocumentFormatVersion, id, created_at_unix_ms,
          artifact_namespace_names({Thumbnails, Metadata, MediaProxies, ProviderPayloads})};
}

Result<Checksummed<CurrentGenerationPointer>, json::ReadError> parse_checksummed_pointer(std::string_view bytes) {
  return json::from_text<Checksummed<CurrentGenerationPointer>>(bytes);
}

Result<Checksummed<ArtifactGenerationManifest>, json::ReadError> parse_checksummed_manifest(std::string_view bytes) {
  return json::from_text<Checksummed<ArtifactGenerationManifest>>(bytes);
}

}  // namespace quorex::artifact_cache
