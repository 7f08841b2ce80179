#pragma once

// The control documents of the Artifact Cache: the current-generation pointer and the
// generation manifest, each stored inside a checksummed envelope.

#include <concepts>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "artifact_cache/generation_id.h"
#include "json/json.h"

namespace quorex::artifact_cache {

inline constexpr std::uint32_t kDocumentFormatVersion = 1;

// Callers choose a namespace by its number; its name is the folder and the manifest entry.
enum class ArtifactNamespace : std::uint8_t { Thumbnails = 0, Metadata = 1, MediaProxies = 2, ProviderPayloads = 3 };

inline constexpr std::array<std::string_view, 4> kNamespaceNames = {"thumbnails", "metadata", "media-proxies",
                                                                    "provider-payloads"};

inline std::string_view namespace_name(ArtifactNamespace ns) { return kNamespaceNames[static_cast<std::size_t>(ns)]; }

// The names of the given namespaces, in the order given: what a generation manifest lists.
std::vector<std::string> artifact_namespace_names(const std::array<ArtifactNamespace, 4>& namespaces);

struct CurrentGenerationPointer {
  std::uint32_t format_version = kDocumentFormatVersion;
  GenerationId generation_id;
  std::uint64_t published_at_unix_ms = 0;
  friend bool operator==(const CurrentGenerationPointer&, const CurrentGenerationPointer&) = default;
};

struct ArtifactGenerationManifest {
  std::uint32_t format_version = kDocumentFormatVersion;
  GenerationId generation_id;
  std::uint64_t created_at_unix_ms = 0;
  std::vector<std::string> namespaces;
  friend bool operator==(const ArtifactGenerationManifest&, const ArtifactGenerationManifest&) = default;
};

template <class T>
struct Checksummed {
  T payload;
  std::string checksum;  // 64 lower-case hexadecimal digits of the payload's BLAKE3 hash
};

template <std::same_as<CurrentGenerationPointer> T>
auto json_description(json::Tag<T>) {
  using P = T;
  return json::record<P>("CurrentGenerationPointer", json::required("formatVersion", &P::format_version),
                         json::required("generationId", &P::generation_id),
                         json::required("publishedAtUnixMs", &P::published_at_unix_ms));
}

template <std::same_as<ArtifactGenerationManifest> T>
auto json_description(json::Tag<T>) {
  using M = T;
  return json::record<M>("ArtifactGenerationManifest", json::required("formatVersion", &M::format_version),
                         json::required("generationId", &M::generation_id),
                         json::required("createdAtUnixMs", &M::created_at_unix_ms),
                         json::required("namespaces", &M::namespaces));
}

template <class T>
auto json_description(json::Tag<Checksummed<T>>) {
  using C = Checksummed<T>;
  return json::record<C>("Checksummed", json::required("payload", &C::payload),
                         json::required("checksum", &C::checksum));
}

// A manifest of format 1 for `id` with the four namespaces in order.
ArtifactGenerationManifest new_manifest(const GenerationId& id, std::uint64_t created_at_unix_ms);

// The whole content of `current.json` or `generation.json`; only whitespace may follow.
Result<Checksummed<CurrentGenerationPointer>, json::ReadError> parse_checksummed_pointer(std::string_view bytes);
Result<Checksummed<ArtifactGenerationManifest>, json::ReadError> parse_checksummed_manifest(std::string_view bytes);

}  // namespace quorex::artifact_cache
