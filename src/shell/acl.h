#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace quorex::shell {

// Allow and deny lists of JSON objects that a plug-in interprets.
struct Scope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct CommandGrant {
  std::vector<std::string> windows;  // glob patterns on the window label
  std::optional<std::uint64_t> scope_id;
};

// What a plug-in command receives when its call is allowed.
struct ResolvedAccess {
  std::vector<const Scope*> command_scopes;
  const Scope* global_scope = nullptr;
};

// Which window may call which shell plug-in command ("plugin:<plug-in>|<command>").
class CapabilityTables {
 public:
  static Result<CapabilityTables> from_json(const nlohmann::json& document);

  // Refused: "Command <key> not allowed by ACL".
  Result<ResolvedAccess> check(std::string_view key, std::string_view window_label) const;

  std::size_t allowed_count() const { return allowed_.size(); }

 private:
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed_;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied_;
  std::map<std::uint64_t, Scope> scopes_;
  std::map<std::string, Scope, std::less<>> global_scopes_;
};

// "*" stands for any run of characters; every other character for itself.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace quorex::shell
