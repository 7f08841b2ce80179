/*
 * Asks the configured endpoints in turn whether a newer version exists, and turns the first usable
 * answer into an `Update`. `check_for_update` fills in each URL, fetches it and hands the body of
 * a 200 answer to `read_update`, which uses `parse_version` and `compare_versions` to drop a
 * version that is not newer. The package's URL and signature are only carried along here; fetching
 * and verifying the package are separate steps. No state is kept between calls.
 */
#include <charconv>

#include "shell/plugins/updater.h"

namespace quorex::shell {

namespace {

// Strict decimal: an empty text, a leading zero as in "01" and a value beyond 64 bits all give
// nothing, while "0" alone passes.
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // `from_chars` stops at the first non-digit without an error, so the end position must be
  // compared too, or "3x" would pass as 3.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The parts are views into `text`, so the caller's characters must outlive them. Empty parts are
// kept: "1..2" gives "1", "" and "2", which lets the callers refuse it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string render(std::string url, const UpdateCheck& check) {
  const std::pair<std::string_view, std::string_view> variables[] = {
      {"{{target}}", check.target}, {"{{arch}}", check.arch}, {"{{current_version}}", check.current_version}};
  for (const auto& [name, value] : variables) {
    // The search goes on after the inserted value, so a value that contains its own placeholder
    // cannot loop forever. "/{{target}}/{{arch}}" becomes "/linux/{{arch}}" in the first pass and
    // "/linux/x86_64" in the second.
    for (auto at = url.find(name); at != std::string::npos; at = url.find(name, at + value.size())) {
      url.replace(at, name.size(), value);
    }
  }
  return url;
}

// A member of another type, null included, counts as missing.
std::optional<std::string> text_member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The update a 200 answer describes; nothing when its version is not newer.
Result<std::optional<Update>> read_update(const std::string& body, const UpdateCheck& check) {
  // With exceptions turned off, malformed text yields a discarded value, which the `is_object`
  // test below refuses along with arrays and scalars.
  auto raw = nlohmann::json::parse(body, nullptr, false);
  if (!raw.is_object()) return fail("the answer is not a JSON object");
  auto version_text = text_member(raw, "version");
  if (!version_text) return fail("the answer has no version");
  auto version = parse_version(*version_text);
  if (!version) return fail("the answer's version " + *version_text + " is not a semantic version");
  auto current = parse_version(check.current_version);
  if (!current) return fail("the current version " + check.current_version + " is not a semantic version");
  // This comes before the package is looked at, so an answer that repeats the current version
  // needs no url or signature.
  if (compare_versions(*version, *current) <= 0) return std::optional<Update>();

  // Points at the object that holds url and signature: the top level, or with a "platforms" object
  // the entry for this build, such as "linux-x86_64". It points into `raw`, which must stay
  // unchanged while it is used.
  const nlohmann::json* package = &raw;
  if (auto platforms = raw.find("platforms"); platforms != raw.end() && platforms->is_object()) {
    const std::string key = check.target + "-" + check.arch;
    auto entry = platforms->find(key);
    if (entry == platforms->end() || !entry->is_object()) return fail("the answer has no package for " + key);
    package = &*entry;
  }
  auto url = text_member(*package, "url");
  auto signature = text_member(*package, "signature");
  if (!url || !signature) return fail("the answer's package has no url or signature");
  // Only the shown text loses its "v": "v1.4.0" is reported as "1.4.0", while `raw` keeps the
  // answer as it came.
  std::string shown = *version_text;
  if (shown.starts_with('v')) shown.erase(0, 1);
  // Date and notes come from the top level even when the package comes from a platform entry.
  return std::optional<Update>(Update{check.current_version, shown, text_member(raw, "pub_date"),
                                      text_member(raw, "notes"), *url, *signature, raw});
}

}  // namespace

std::optional<SemanticVersion> parse_version(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  // Build metadata goes first, so that a dash inside it is not taken for the start of a
  // pre-release: "1.2.3+a-b" is plain 1.2.3.
  text = text.substr(0, text.find('+'));
  SemanticVersion version;
  // Only the first dash separates; later ones belong to the identifiers, so "1.0.0-a-b" has the
  // single identifier "a-b".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    for (auto part : split(text.substr(dash + 1), '.')) {
      if (part.empty() || part.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") !=
                              std::string_view::npos) {
        return std::nullopt;
      }
      version.prerelease.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  for (auto [x, y] : {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  // A release comes after its pre-releases.
  if (a.prerelease.empty() != b.prerelease.empty()) return a.prerelease.empty() ? 1 : -1;
  // The first differing identifier decides, so this loop runs over the length both lists share.
  for (std::size_t i = 0; i < a.prerelease.size() && i < b.prerelease.size(); ++i) {
    const auto &x = a.prerelease[i], &y = b.prerelease[i];
    if (x == y) continue;
    const bool x_number = all_digits(x), y_number = all_digits(y);
    if (x_number && y_number) {
      // Comparing lengths first puts "9" before "10", which plain text order would not, and digits
      // of any length work because nothing is converted.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      return x < y ? -1 : 1;
    }
    if (x_number != y_number) return x_number ? -1 : 1;  // numbers come before words
    return x < y ? -1 : 1;
  }
  // All shared identifiers are equal, so the shorter list comes first: 1.0.0-rc is before
  // 1.0.0-rc.1.
  if (a.prerelease.size() == b.prerelease.size()) return 0;
  return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

// Fixed at compile time. The name also forms the second half of the key that `read_update` looks
// up under "platforms".
std::string build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
  return "unknown";
#endif
}

Result<UpdateCheckAnswer> check_for_update(const UpdateCheck& check) {
  if (check.endpoints.empty()) return fail("Update check failed: no update endpoint is configured");
  std::string last_error;
  bool answered = false;
  // The first endpoint that answers decides; a failing one hands over to the next.
  for (const auto& endpoint : check.endpoints) {
    const std::string url = render(endpoint, check);
    auto answer = http_get(HttpGet{url, check.headers, check.timeout});
    if (!answer) {
      last_error = "Update check failed: " + answer.error();
      continue;
    }
    // Set before the status is looked at: a 500 still proves the network works. If one endpoint
    // times out and the next says 500, the caller gets an error; if both time out, it gets
    // `unreachable`.
    answered = true;
    if (answer->status == 204) return UpdateCheckAnswer{};
    if (answer->status != 200) {
      last_error = "Update check failed: HTTP " + std::to_string(answer->status);
      continue;
    }
    auto update = read_update(answer->body, check);
    // `update` is also set when it holds an empty optional, so "not newer" ends the search just as
    // a found update does.
    if (update) return UpdateCheckAnswer{std::move(*update), std::nullopt};
    last_error = "Update check failed: " + url + ": " + update.error();
  }
  if (!answered) return UpdateCheckAnswer{std::nullopt, last_error};
  return fail(last_error);
}

}  // namespace quorex::shell
