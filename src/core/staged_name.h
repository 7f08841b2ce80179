#pragma once

// The one naming rule for what a writer stages beside its target (a temporary, a copy, a
// backup of the item it replaces): "." + the target's name + ".quorex-" + a kind + "-" + a
// random UUID + ".tmp". A sweep reads the target and the kind back from the name alone.

#include <optional>
#include <string>
#include <string_view>

namespace quorex {

// A fresh staged name for `target_name`; `kind` is lower-case letters.
std::string staged_name(std::string_view target_name, std::string_view kind);

struct StagedName {
  std::string target_name;
  std::string kind;
};

// The target and the kind of a name the rule made; none for any other name.
std::optional<StagedName> parse_staged_name(std::string_view name);

}  // namespace quorex
