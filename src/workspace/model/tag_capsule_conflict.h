#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorex::workspace {

// A global tag whose capsule in a copied bundle disagrees with the profile's tag.
struct TagCapsuleConflict {
  std::string tagId;
  std::string kind;
  std::optional<std::string> profileLabel;
  std::string capsuleLabel;
  std::optional<std::string> capsuleIcon;
  std::optional<std::string> capsuleColorJson;
  std::optional<std::int64_t> profileDefinitionRevision;
  std::int64_t capsuleDefinitionRevision = 0;
  std::string capsuleOriginProfileId;
};

}  // namespace quorex::workspace
