/*
 * Decides whether a manifest text may be installed on a given app version. check_install_manifest
 * first scans the text for syntax and depth, then builds the tree, lets validate_manifest collect
 * the faults in it, and last compares minAppVersion with the app. The helpers keep no state and
 * mostly work on views or pointers into the caller's text or tree, which must outlive them.
 * Versions, addresses and icons are judged by their form alone; nothing is looked up or fetched.
 */
#include "services/plugins/plugin_manifest.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdint>
#include <optional>
#include <set>

#include "services/plugins/plugin_rules.h"

namespace quorex::services::plugins {

namespace {

using Json = nlohmann::ordered_json;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// 0 or a number without a leading zero.
bool numeric_identifier(std::string_view part) {
  // all_of is true for an empty range, so emptiness needs its own test. "0" and "10" pass, "01"
  // does not.
  if (part.empty() || !std::all_of(part.begin(), part.end(), is_digit)) return false;
  return part == "0" || part.front() != '0';
}

bool prerelease_identifier(std::string_view part) {
  if (numeric_identifier(part)) return true;
  if (part.empty() || !(is_alpha(part.front()) || part.front() == '-')) return false;
  return std::all_of(part.begin(), part.end(), [](char c) { return is_alpha(c) || is_digit(c) || c == '-'; });
}

// Leading zeros are fine here, unlike in the numeric parts: "001" is a valid build part.
bool build_identifier(std::string_view part) {
  return !part.empty() &&
         std::all_of(part.begin(), part.end(), [](char c) { return is_alpha(c) || is_digit(c) || c == '-'; });
}

// The parts are views into the parsed text, so that text must outlive this. Build parts are
// checked but not kept, as they play no role in the order of versions.
struct Semver {
  std::array<std::string_view, 3> core;
  std::vector<std::string_view> prerelease;
};

std::optional<Semver> parse_semver(std::string_view text) {
  // The build part is cut off first because it may hold hyphens: in "1.0.0+a-b" a search for '-'
  // would otherwise find a pre-release that is not there.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    for (auto part : split(text.substr(plus + 1), '.')) {
      if (!build_identifier(part)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  Semver version;
  // The first hyphen starts the pre-release and later ones belong to it: "1.0.0-rc-1" gives the
  // core "1.0.0" and the single part "rc-1".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    version.prerelease = split(text.substr(dash + 1), '.');
    for (auto part : version.prerelease) {
      if (!prerelease_identifier(part)) return std::nullopt;
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!numeric_identifier(core[i])) return std::nullopt;
    version.core[i] = core[i];
  }
  return version;
}

// Compares two runs of digits without a leading zero by value.
int compare_numeric(std::string_view a, std::string_view b) {
  // Without leading zeros the longer run is the larger number, so "9" is below "10" by length
  // alone. Runs of equal length order as text. Nothing is converted, so a number of any length
  // cannot overflow.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// White space as a JavaScript trim() sees it.
bool blank(std::string_view text) {
  // Steps through the text by whole UTF-8 sequences and stops at the first that is no white space.
  // An empty text is blank.
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
      ++i;
      continue;
    }
    // Each entry is several bytes long in UTF-8, so it is matched as a whole and skipped by its
    // own size.
    static constexpr std::array<std::string_view, 18> kSpaces = {
        "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
        "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    bool matched = false;
    for (auto space : kSpaces) {
      if (text.substr(i).starts_with(space)) {
        i += space.size();
        matched = true;
        break;
      }
    }
    if (!matched && text.substr(i).starts_with("\uFEFF")) {
      // U+FEFF takes three bytes in UTF-8.
      i += 3;
      matched = true;
    }
    if (!matched) return false;
  }
  return true;
}

// The pointer leads into the manifest and lives as long as it does. A key whose value is JSON null
// still gives a pointer, so null is told apart from an absent key. For an array the answer is
// null, which makes the fields of such a manifest count as missing.
const Json* member(const Json& manifest, const char* key) {
  if (!manifest.is_object()) return nullptr;
  auto found = manifest.find(key);
  return found == manifest.end() ? nullptr : &*found;
}

// The string under `key` when it is one and not blank.
std::optional<std::string> present_string(const Json& manifest, const char* key) {
  const Json* value = member(manifest, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  auto text = value->get<std::string>();
  if (blank(text)) return std::nullopt;
  return text;
}

// How a value reads when placed in a JavaScript template text.
std::string template_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "null";
  if (value.is_object()) return "[object Object]";
  // Elements are joined by commas without brackets and a null adds nothing: [1,null,["a","b"]]
  // reads "1,,a,b". The recursion is as deep as the value; check_install_manifest bounds it
  // beforehand.
  if (value.is_array()) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out += ',';
      if (!value[i].is_null()) out += template_text(value[i]);
    }
    return out;
  }
  return value.dump();
}

// Characters a web address's host may not hold (a browser refuses to parse such an address).
bool forbidden_host_char(unsigned char c) {
  // Bytes from 0x80 up pass, so a host name in other scripts is not refused. The parameter is
  // unsigned so that such bytes do not count as negative and fall under 0x20.
  return c <= 0x20 || c == 0x7F ||
         std::string_view("#%/:<>?@[\\]^|").find(static_cast<char>(c)) != std::string_view::npos;
}

// An empty port, or one of digits up to 65535.
bool valid_port(std::string_view port) {
  if (!std::all_of(port.begin(), port.end(), is_digit)) return false;
  // Leading zeros are dropped before the length is judged: "00443" becomes "443". For all zeros or
  // an empty port find_first_not_of gives npos, and min turns it into the size, so substr stays in
  // range and yields an empty text.
  const auto digits = port.substr(std::min(port.find_first_not_of('0'), port.size()));
  // Five digits against five digits order as text just as by value: "65535" passes, "65536" does
  // not.
  return digits.size() < 5 || (digits.size() == 5 && digits <= "65535");
}

// An absolute https address without a user name or password, as a browser's address parser
// would take it.
bool public_https_url(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(text.substr(0, colon));
  // The scheme is compared without regard to case, so "HTTPS:" is accepted.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "https") return false;
  auto rest = text.substr(colon + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  // A backslash ends the authority like a slash, as browsers read it in https addresses. When none
  // of these characters occurs, npos makes the whole rest the authority.
  auto authority = rest.substr(0, rest.find_first_of("/\\?#"));
  // The last '@' counts: in "a@b@c" the host is "c", and "a@b" is what stands before it as
  // credentials.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const auto credentials = authority.substr(0, at);
    // "@host" and ":@host" name neither a user nor a password, so they are let through.
    if (!credentials.empty() && credentials != ":") return false;
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  // An address in brackets holds colons of its own, so the port may be sought only after the
  // closing bracket: "[::1]:8080" gives the inside "::1" and the port "8080".
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    // A closing bracket at index 1 means "[]", which holds no address.
    if (close == std::string_view::npos || close == 1) return false;
    const auto inside = authority.substr(1, close - 1);
    const auto address_char = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; };
    if (!std::all_of(inside.begin(), inside.end(), address_char)) return false;
    host = authority.substr(0, close + 1);
    const auto after = authority.substr(close + 1);
    // Only a port may follow the bracket, so "[::1]x" is refused.
    if (!after.empty() && after.front() != ':') return false;
    if (!after.empty()) port = after.substr(1);
  } else {
    // The split is at the first colon; a second one lands in the port and fails its digit test, as
    // in "a:1:2" with the port "1:2".
    if (const auto sep = authority.find(':'); sep != std::string_view::npos) {
      host = authority.substr(0, sep);
      port = authority.substr(sep + 1);
    }
    const auto forbidden = [](char c) { return forbidden_host_char(static_cast<unsigned char>(c)); };
    if (std::any_of(host.begin(), host.end(), forbidden)) return false;
  }
  return !host.empty() && valid_port(port);
}

// The emptiness test comes first because front() and back() need at least one character.
bool icon_part(std::string_view part) {
  if (part.empty() || part.front() == '-' || part.back() == '-') return false;
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || is_digit(c) || c == '-'; });
}

// Exactly one colon is allowed: "set:icon-1" passes, while "icon-1" and "a:b:c" do not.
bool valid_icon(std::string_view icon) {
  const auto parts = split(icon, ':');
  return parts.size() == 2 && icon_part(parts[0]) && icon_part(parts[1]);
}

// A key outside this list is an error, so a new manifest field must be added here as well as
// checked in validate_manifest. The size is written out and must grow with the list; a larger size
// than needed would leave an empty name in it.
constexpr std::array<std::string_view, 11> kManifestKeys = {
    "id",     "name",        "version", "minAppVersion", "pluginApiVersion", "author",
    "description", "authorUrl", "repository", "icons",  "permissions"};

constexpr std::array<std::string_view, 7> kPermissions = {
    "filesystem.read",      "filesystem.write",       "clipboard.read",         "clipboard.write",
    "network.fetch",        "workspace-folders.read", "workspace-folders.write"};

void check_required(const Json& manifest, const char* key, std::vector<std::string>& errors) {
  if (!present_string(manifest, key)) errors.push_back(std::string("Missing or invalid \"") + key + "\" field");
}

}  // namespace

bool is_valid_semver(std::string_view version) { return parse_semver(version).has_value(); }

// Negative, zero or positive as a is below, equal to or above b. Zero also stands for a text that
// is no version, so callers must test validity themselves when that matters.
int compare_semver(std::string_view a, std::string_view b) {
  const auto left = parse_semver(a);
  const auto right = parse_semver(b);
  if (!left || !right) return 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (int c = compare_numeric(left->core[i], right->core[i]); c != 0) return c;
  }
  // With equal cores a release ranks above its pre-releases: "1.0.0" is above "1.0.0-rc".
  if (left->prerelease.empty() || right->prerelease.empty()) {
    if (left->prerelease.empty() && right->prerelease.empty()) return 0;
    return left->prerelease.empty() ? 1 : -1;
  }
  for (std::size_t i = 0;; ++i) {
    // Ends the otherwise endless loop and guards the indexing below. When one list is the start of
    // the other, the shorter ranks lower: for "rc" against "rc.1" the left list runs out at i = 1
    // and the result is -1.
    if (i == left->prerelease.size() || i == right->prerelease.size()) {
      if (left->prerelease.size() == right->prerelease.size()) return 0;
      return i == left->prerelease.size() ? -1 : 1;
    }
    const auto x = left->prerelease[i];
    const auto y = right->prerelease[i];
    if (x == y) continue;
    const bool x_numeric = std::all_of(x.begin(), x.end(), is_digit);
    const bool y_numeric = std::all_of(y.begin(), y.end(), is_digit);
    if (x_numeric && y_numeric) return compare_numeric(x, y);
    // A numeric part ranks below one with letters, so "1.0.0-1" is below "1.0.0-rc".
    if (x_numeric != y_numeric) return x_numeric ? -1 : 1;
    return x < y ? -1 : 1;
  }
}

// Collects the faults instead of stopping at the first, in the fixed order of the checks below; an
// empty list means the manifest is valid. An array is not turned away at once: [1,2] is reported
// with the unknown fields 0 and 1 and then with the required fields missing.
std::vector<std::string> validate_manifest(const Json& manifest) {
  if (!manifest.is_object() && !manifest.is_array()) return {"Manifest must be an object"};
  std::vector<std::string> errors;

  std::vector<std::string> unknown;
  if (manifest.is_object()) {
    for (const auto& [key, value] : manifest.items()) {
      if (std::find(kManifestKeys.begin(), kManifestKeys.end(), key) == kManifestKeys.end()) unknown.push_back(key);
    }
  } else {
    for (std::size_t i = 0; i < manifest.size(); ++i) unknown.push_back(std::to_string(i));
  }
  if (!unknown.empty()) {
    std::string line = "Unknown manifest field(s): ";
    for (std::size_t i = 0; i < unknown.size(); ++i) line += (i > 0 ? ", " : "") + unknown[i];
    errors.push_back(std::move(line));
  }

  if (auto id = present_string(manifest, "id"); !id) {
    errors.emplace_back("Missing or invalid \"id\" field");
  } else if (!is_valid_plugin_id(*id) || id->starts_with("quorex.")) {
    errors.emplace_back(
        "Invalid or reserved \"id\". Use lowercase vendor.plugin-name and do not use the \"quorex.\" namespace");
  }
  check_required(manifest, "name", errors);
  if (auto version = present_string(manifest, "version"); !version) {
    errors.emplace_back("Missing or invalid \"version\" field");
  } else if (!is_valid_semver(*version)) {
    errors.emplace_back("Invalid \"version\" format. Must be semver (e.g., \"1.0.0\")");
  }
  if (auto version = present_string(manifest, "minAppVersion"); !version) {
    errors.emplace_back("Missing or invalid \"minAppVersion\" field");
  } else if (!is_valid_semver(*version)) {
    errors.emplace_back("Invalid \"minAppVersion\" format. Must be semver (e.g., \"0.1.0\")");
  }
  if (auto version = present_string(manifest, "pluginApiVersion"); !version) {
    // The text must match exactly; this is no version comparison, so a differently written equal
    // version is refused.
    errors.emplace_back("Missing or invalid \"pluginApiVersion\" field");
  } else if (*version != kSupportedPluginApiVersion) {
    errors.push_back("Invalid \"pluginApiVersion\": expected exactly \"" + std::string(kSupportedPluginApiVersion) +
                     "\"");
  }
  check_required(manifest, "author", errors);
  check_required(manifest, "description", errors);

  for (const char* key : {"authorUrl", "repository"}) {
    const Json* value = member(manifest, key);
    // These two fields may be absent, but once present they must hold an address: null, a number
    // or a blank text is an error.
    if (value == nullptr) continue;
    if (!present_string(manifest, key)) {
      errors.push_back(std::string("Invalid \"") + key + "\" field - must be a non-empty HTTPS URL");
    } else if (!public_https_url(value->get<std::string>())) {
      errors.push_back(std::string("Invalid \"") + key + "\" field - must be a public HTTPS URL");
    }
  }

  if (const Json* icons = member(manifest, "icons")) {
    if (!icons->is_array()) {
      errors.emplace_back("Invalid \"icons\" field - must be an array");
    } else {
      std::set<std::string> seen;
      for (const auto& icon : *icons) {
        // The tests must stay in this order, because get<std::string>() throws on a value that is
        // no string.
        if (!icon.is_string() || blank(icon.get<std::string>()) || !valid_icon(icon.get<std::string>())) {
          errors.push_back("Invalid icon: \"" + template_text(icon) + "\"");
        } else if (!seen.insert(icon.get<std::string>()).second) {
          errors.push_back("Duplicate icon: \"" + icon.get<std::string>() + "\"");
        }
      }
    }
  }

  if (const Json* permissions = member(manifest, "permissions")) {
    if (!permissions->is_array()) {
      errors.emplace_back("Invalid \"permissions\" field - must be an array");
    } else {
      std::set<std::string> accepted;
      for (const auto& permission : *permissions) {
        const bool known = permission.is_string() && std::find(kPermissions.begin(), kPermissions.end(),
                                                               permission.get<std::string>()) != kPermissions.end();
        if (!known) {
          errors.push_back("Invalid permission: \"" + template_text(permission) + "\"");
        } else if (!accepted.insert(permission.get<std::string>()).second) {
          errors.push_back("Duplicate permission: \"" + permission.get<std::string>() + "\"");
        }
      }
      // Runs after the whole list is read, so the order of the two permissions does not matter.
      // Only known ones are in the set and take part.
      for (auto [write, read] : {std::pair{"filesystem.write", "filesystem.read"},
                                 std::pair{"workspace-folders.write", "workspace-folders.read"}}) {
        if (accepted.contains(write) && accepted.contains(read)) {
          errors.push_back(std::string("Redundant permissions: \"") + write + "\" already implies \"" + read + "\"");
        }
      }
    }
  }
  return errors;
}

namespace {

// Reads the text's structure only, counting its nesting: the checks below walk a tree
// recursively, so a deep one is refused before it is built.
class DepthCheck final : public nlohmann::json_sax<Json> {
 public:
  // Lets the caller tell a refusal for depth from a syntax error, since sax_parse returns false
  // for both.
  bool too_deep = false;

  // A callback that returns true lets the parser go on; plain values add no depth.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool enter() {
    // Counted before the comparison, so the outermost object or array is level 1 and exactly
    // kManifestDepthLimit levels pass. Returning false stops the parser, so no later call can
    // reset the flag.
    too_deep = ++depth_ > kManifestDepthLimit;
    return !too_deep;
  }
  bool leave() {
    // Closing a container gives its level back, so neighbours do not add up: [[],[]] reaches depth
    // 2.
    --depth_;
    return true;
  }
  int depth_ = 0;
};

}  // namespace

Status check_install_manifest(std::string_view text, std::string_view app_version) {
  DepthCheck depth;
  // The true asks for strict parsing, so text after the JSON value is an error; the false keeps
  // comments from being accepted.
  const bool well_formed = Json::sax_parse(text, &depth, nlohmann::json::input_format_t::json, true, false);
  if (depth.too_deep) {
    return fail("Invalid plugin manifest: JSON nested deeper than " + std::to_string(kManifestDepthLimit) + " levels");
  }
  if (!well_formed) return fail("Invalid plugin manifest: Invalid JSON");
  // With exceptions off, a failure shows as a discarded value, which is tested next.
  const Json manifest = Json::parse(text, nullptr, false);
  if (manifest.is_discarded()) return fail("Invalid plugin manifest: Invalid JSON");
  const auto errors = validate_manifest(manifest);
  if (!errors.empty()) {
    std::string message = "Invalid plugin manifest: ";
    for (std::size_t i = 0; i < errors.size(); ++i) message += (i > 0 ? ", " : "") + errors[i];
    return fail(std::move(message));
  }
  // Neither call can throw here, as validate_manifest has shown the field to be a string.
  const auto minimum = manifest.at("minAppVersion").get<std::string>();
  // The app version is validated first because compare_semver answers 0 for a malformed one, which
  // would count as new enough. A pre-release app such as "1.2.0-rc" is below a minimum of "1.2.0"
  // and is refused.
  if (!is_valid_semver(app_version) || compare_semver(app_version, minimum) < 0) {
    return fail("Plugin is not compatible with this Quorex build (app \u2265 " + minimum +
                ", plugin API \u2264 supported contract).");
  }
  return {};
}

}  // namespace quorex::services::plugins
