#include "commands/quoted_arguments.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace quorex::commands {

namespace {

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte length of the first `limit` characters of `text`, or npos when it has no more.
std::size_t prefix_of_characters(std::string_view text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (continuation_byte(text[at])) continue;
    if (characters == limit) return at;
    ++characters;
  }
  return std::string_view::npos;
}

void collect_long_texts(const nlohmann::json& value, std::vector<std::string>& out) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (prefix_of_characters(text, kQuotedArgumentLimit) != std::string_view::npos) out.push_back(text);
  } else if (value.is_array() || value.is_object()) {
    for (const auto& item : value) collect_long_texts(item, out);
  }
}

// Shortens the quotes in every "error" text of a reply, at any depth; true when one changed.
bool shorten_error_texts(nlohmann::ordered_json& value, const std::vector<std::string>& texts) {
  bool changed = false;
  if (value.is_object()) {
    for (auto& [key, item] : value.items()) {
      if (key == "error" && item.is_string()) {
        auto shortened = shorten_quoted_arguments(item.get<std::string>(), texts);
        if (shortened != item.get_ref<const std::string&>()) {
          item = std::move(shortened);
          changed = true;
        }
      } else {
        changed = shorten_error_texts(item, texts) || changed;
      }
    }
  } else if (value.is_array()) {
    for (auto& item : value) changed = shorten_error_texts(item, texts) || changed;
  }
  return changed;
}

// The rows of a reply (a failed copy, move, link or rename) quote the paths they were given in
// their "error" texts: those quotes are cut as an error's are, and every other text stays whole.
std::string shorten_quoted_in_rows(std::string reply, const std::vector<std::string>& texts) {
  if (reply.find("\"error\"") == std::string::npos) return reply;
  auto parsed = nlohmann::ordered_json::parse(reply, nullptr, false);
  if (parsed.is_discarded() || !shorten_error_texts(parsed, texts)) return reply;
  return parsed.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string shorten_quoted(std::string_view text) {
  const std::size_t cut = prefix_of_characters(text, kQuotedArgumentLimit);
  if (cut == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, cut)) + "…";
}

std::vector<std::string> long_argument_texts(const nlohmann::json& body) {
  std::vector<std::string> texts;
  collect_long_texts(body, texts);
  // The longest first, so that a text inside another is not cut before it.
  std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

std::string shorten_quoted_arguments(std::string message, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    const std::string shortened = shorten_quoted(text);
    for (std::size_t at = message.find(text); at != std::string::npos; at = message.find(text, at + shortened.size())) {
      message.replace(at, text.size(), shortened);
    }
  }
  return message;
}

shell::ReplyChannel shortening_quotes(shell::ReplyChannel reply, std::vector<std::string> texts) {
  auto inner = std::make_shared<shell::ReplyChannel>(std::move(reply));
  return shell::ReplyChannel([inner, texts = std::move(texts)](shell::Reply answer) {
    switch (answer.kind) {
      case shell::Reply::Kind::Json:
        return inner->json(shorten_quoted_in_rows(std::move(answer.text), texts));
      case shell::Reply::Kind::Bytes:
        return inner->bytes(std::move(answer.bytes));
      case shell::Reply::Kind::Error:
        return inner->error(shorten_quoted_arguments(std::move(answer.text), texts));
    }
  });
}

}  // namespace quorex::commands
