#pragma once

// Error texts quote a call's arguments; a long argument is quoted cut short, so that a reply
// never carries a caller's megabytes back.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/request.h"

namespace quorex::commands {

// Characters of an argument an error quotes; a longer one ends in "…" after them.
inline constexpr std::size_t kQuotedArgumentLimit = 200;

// `text` as an error quotes it: cut after kQuotedArgumentLimit characters (never inside one)
// and followed by "…", or whole when it is no longer.
std::string shorten_quoted(std::string_view text);

// The strings of a call's JSON arguments, at any depth, that are longer than the limit.
std::vector<std::string> long_argument_texts(const nlohmann::json& body);

// `message` with every occurrence of each of `texts` shortened as `shorten_quoted` does.
std::string shorten_quoted_arguments(std::string message, const std::vector<std::string>& texts);

// A channel that answers through `reply`, its error texts quoting `texts` shortened.
shell::ReplyChannel shortening_quotes(shell::ReplyChannel reply, std::vector<std::string> texts);

}  // namespace quorex::commands
