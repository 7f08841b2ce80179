#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "shell/plugins/http_get.h"

namespace quorex::shell {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // "-rc.1" → {"rc", "1"}; build metadata is dropped
};

// "1.2.3", "v1.2.3-beta.2+build.5"; nothing for anything else.
std::optional<SemanticVersion> parse_version(std::string_view text);
// Negative, zero or positive as `a` comes before, with or after `b` in semantic-version order.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

struct UpdateCheck {
  // URLs with {{target}}, {{arch}} and {{current_version}}, tried in order.
  std::vector<std::string> endpoints;
  std::string current_version;
  std::string target = "linux";
  std::string arch;  // the program's architecture, "x86_64", "aarch64", …
  HttpHeaders headers;
  std::chrono::milliseconds timeout{30000};
};

struct Update {
  std::string current_version;
  std::string version;
  std::optional<std::string> date;
  std::optional<std::string> body;
  std::string url;
  std::string signature;
  nlohmann::json raw;
};

// The architecture this program was built for, named as update endpoints name it.
std::string build_arch();

// What the endpoints said: an update, nothing newer, or, when none of them answered at all
// (no network, refused, timed out), the last reason none did.
struct UpdateCheckAnswer {
  std::optional<Update> update;
  std::optional<std::string> unreachable;
};

// Asks the endpoints for a newer version: nothing when the first one that answers says
// there is none (204, or a version that is not newer). An answer that cannot be used
// (a failing status, a malformed body) is an error.
Result<UpdateCheckAnswer> check_for_update(const UpdateCheck& check);

// Checks a detached Ed25519 signature of the package. `pubkey_b64` is base64 of a two-line
// key file whose second line is base64 of "Ed", an 8-byte key id and the 32-byte key;
// `signature_b64` is base64 of a file whose second line is base64 of "Ed", the key id and
// the 64-byte signature.
Status verify_update_signature(std::span<const std::uint8_t> bytes, std::string_view signature_b64,
                               std::string_view pubkey_b64);

}  // namespace quorex::shell
