/*
 * Decides whether a window may call a plug-in command, using tables read from a JSON document.
 * Loading turns each allowed command into a full key with its grants; a check looks up that key,
 * matches the grants' patterns against the window label and collects the scopes that apply.
 */
#include "shell/acl.h"

namespace quorex::shell {

// On a mismatch the match goes back to the latest star and lets it take one more character. With
// "a*c" and "abcc" the star first takes "b", the pattern ends one character early, and the retry
// with "bc" succeeds. Text left over without a star to return to means no match.
bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

const nlohmann::json& member_or_empty(const nlohmann::json& value, const char* key) {
  // Static, so the returned reference stays valid after the call.
  static const nlohmann::json empty = nlohmann::json::object();
  auto it = value.find(key);
  return it == value.end() ? empty : *it;
}

Scope read_scope(const nlohmann::json& value) {
  Scope scope;
  for (const auto& item : member_or_empty(value, "allow")) scope.allow.push_back(item);
  for (const auto& item : member_or_empty(value, "deny")) scope.deny.push_back(item);
  return scope;
}

bool grant_matches(const CommandGrant& grant, std::string_view label) {
  for (const auto& pattern : grant.windows) {
    if (glob_match(pattern, label)) return true;
  }
  return false;
}

}  // namespace

// "windows" and "allowed" must be present; the other members may be missing. A missing or mistyped
// value throws, and the catch turns that into a failure, so no half-filled tables get out.
Result<CapabilityTables> CapabilityTables::from_json(const nlohmann::json& document) {
  try {
    CapabilityTables tables;
    const auto windows = document.at("windows").get<std::vector<std::string>>();
    const auto& command_scopes = member_or_empty(document, "commandScopes");
    for (const auto& [plugin, commands] : document.at("allowed").items()) {
      for (const auto& command : commands) {
        const std::string short_key = plugin + "|" + command.get<std::string>();
        std::vector<CommandGrant> grants;
        // Without an entry in commandScopes the command gets one grant with no scope. An entry
        // that is an empty list gives no grants, and check then refuses the command for every
        // window.
        if (auto it = command_scopes.find(short_key); it != command_scopes.end()) {
          for (const auto& entry : *it) {
            CommandGrant grant{windows, std::nullopt};
            if (!entry.at("scope").is_null()) grant.scope_id = entry.at("scope").get<std::uint64_t>();
            grants.push_back(std::move(grant));
          }
        } else {
          grants.push_back(CommandGrant{windows, std::nullopt});
        }
        tables.allowed_.emplace("plugin:" + short_key, std::move(grants));
      }
    }
    for (const auto& [id, scope] : member_or_empty(document, "scopes").items()) {
      // Scope ids are object keys and therefore text; one that does not start with a number throws
      // and fails the load.
      tables.scopes_.emplace(std::stoull(id), read_scope(scope));
    }
    for (const auto& [plugin, scope] : member_or_empty(document, "globalScopes").items()) {
      tables.global_scopes_.emplace(plugin, read_scope(scope));
    }
    return tables;
  } catch (const std::exception& e) {
    return fail(std::string("Invalid capability tables: ") + e.what());
  }
}

Result<ResolvedAccess> CapabilityTables::check(std::string_view key, std::string_view window_label) const {
  const std::string refusal = "Command " + std::string(key) + " not allowed by ACL";
  // Denials come first, so a matching one wins over any grant.
  if (auto it = denied_.find(key); it != denied_.end()) {
    for (const auto& grant : it->second) {
      if (grant_matches(grant, window_label)) return fail(refusal);
    }
  }
  auto it = allowed_.find(key);
  if (it == allowed_.end()) return fail(refusal);
  ResolvedAccess access;
  bool matched = false;
  // No stop at the first match: the scopes of all matching grants add up. The pointers lead into
  // these tables, which must outlive the answer.
  for (const auto& grant : it->second) {
    if (!grant_matches(grant, window_label)) continue;
    matched = true;
    if (grant.scope_id) {
      if (auto scope = scopes_.find(*grant.scope_id); scope != scopes_.end()) access.command_scopes.push_back(&scope->second);
    }
  }
  if (!matched) return fail(refusal);
  // "plugin:<name>|<command>" → <name>
  std::string_view plugin = key.substr(7, key.find('|') - 7);
  if (auto global = global_scopes_.find(plugin); global != global_scopes_.end()) access.global_scope = &global->second;
  return access;
}

}  // namespace quorex::shell
