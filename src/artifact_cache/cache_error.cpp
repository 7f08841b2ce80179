/*
 * Turns each kind of cache error into the message that callers outside the cache see.
 */
#include "artifact_cache/cache_error.h"

#include "core/io_error.h"
#include "core/overloaded.h"

namespace quorex::artifact_cache {
namespace {

// Spells out an absent id, so a change from no generation to id X reads "expected None, found
// Some(X)".
std::string shown(const std::optional<GenerationId>& id) { return id ? "Some(" + id->to_string() + ")" : "None"; }


}  // namespace

std::string ArtifactCacheError::text() const {
  using E = ArtifactCacheError;
  // Needs one handler for each alternative of Variant, or it does not compile. The handlers must
  // also share one return type, hence the explicit std::string for Busy.
  return std::visit(
      Overloaded{
          [](const E::AlreadyExists& e) { return "artifact generation already exists: " + e.id.to_string(); },
          [](const E::Missing& e) { return "artifact generation is missing: " + e.id.to_string(); },
          [](const E::Changed& e) {
            return "artifact generation changed while publishing (expected " + shown(e.expected) + ", found " +
                   shown(e.found) + ")";
          },
          [](const E::Busy&) { return std::string("artifact generation publisher is busy"); },
          [](const E::Invalid& e) { return "invalid Artifact Cache: " + e.reason; },
          [](const E::Io& e) { return e.context + ": " + io_error_text(e.error); },
      },
      value);
}

}  // namespace quorex::artifact_cache
