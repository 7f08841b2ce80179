#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "services/preferences/toml_tree.h"

namespace quorex::preferences {

// Why a preferences document was refused: the reason, the offending part of the text
// (absent until a reader attaches one) and the keys that lead to it, outermost first.
struct ConfigReadError {
  std::string message;
  std::optional<TomlSpan> span;
  std::vector<std::string> keys;

  // Attaches `at` when no position is known yet, and puts `key` in front of the key path.
  ConfigReadError& passing(const std::string& key, TomlSpan at);
  ConfigReadError& at(TomlSpan where);
};

template <class T>
using ConfigResult = Result<T, ConfigReadError>;
using ConfigStatus = Result<void, ConfigReadError>;

inline tl::unexpected<ConfigReadError> refuse(std::string message, TomlSpan at) {
  return tl::unexpected(ConfigReadError{std::move(message), at, {}});
}

// "TOML parse error at line L, column C", the offending line under its number with carets
// beneath the span, then the reason; without a position, the reason and "in `a.b`".
std::string render_config_error(const ConfigReadError& error, std::string_view text);
std::string render_syntax_error(const TomlSyntaxError& error, std::string_view text);

}  // namespace quorex::preferences
