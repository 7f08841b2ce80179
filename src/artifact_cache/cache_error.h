/*
 * Gives the cache operations one error type, a variant with a case for each kind of failure.
 * Functions return it through CacheResult, mostly built by the helpers at the end; cache code can
 * branch on is<V>(), and text() produces the message.
 */
#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "artifact_cache/generation_id.h"
#include "core/result.h"

namespace quorex::artifact_cache {

// The error of every Artifact Cache operation. Callers outside the cache report `text()`.
struct ArtifactCacheError {
  struct AlreadyExists {
    GenerationId id;
  };
  struct Missing {
    GenerationId id;
  };
  // Either side is none when there was no generation.
  struct Changed {
    std::optional<GenerationId> expected;
    std::optional<GenerationId> found;
  };
  struct Busy {};
  struct Invalid {
    std::string reason;
  };
  struct Io {
    std::string context;
    std::error_code error;
  };
  using Variant = std::variant<AlreadyExists, Missing, Changed, Busy, Invalid, Io>;

  Variant value;

  // V must be one of the alternatives of Variant; another type does not compile.
  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
  std::string text() const;
};

template <class T>
using CacheResult = Result<T, ArtifactCacheError>;

// The helpers return tl::unexpected, which converts to a CacheResult of whatever value type the
// calling function returns.
[[nodiscard]] inline tl::unexpected<ArtifactCacheError> invalid(std::string reason) {
  return tl::unexpected(ArtifactCacheError{ArtifactCacheError::Invalid{std::move(reason)}});
}

[[nodiscard]] inline tl::unexpected<ArtifactCacheError> io_failure(std::string context, std::error_code error) {
  return tl::unexpected(ArtifactCacheError{ArtifactCacheError::Io{std::move(context), error}});
}

// For the alternatives without a helper of their own, such as Busy or Changed.
[[nodiscard]] inline tl::unexpected<ArtifactCacheError> cache_error(ArtifactCacheError::Variant value) {
  return tl::unexpected(ArtifactCacheError{std::move(value)});
}

}  // namespace quorex::artifact_cache
