/*
 * Issues and checks the credentials of windows and plug-ins, and builds the page policy for the
 * server's address. A window is registered with a secret and a token, the token is redeemed once
 * for the secret, and the secret then identifies the window. The window entries and the address
 * strings share one mutex; the asset key is fixed at construction and is read without it.
 */
#include "shell/access.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include <fmt/format.h>
#include <sodium.h>

namespace quorex::shell {

std::string random_secret() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on from `filled` until all 16 are there.
  while (filled < bytes.size()) {
    ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the system's random source failed");
    }
    filled += static_cast<std::size_t>(n);
  }
  std::string out;
  out.reserve(32);
  // Two digits per byte, zero-padded: 0x0a gives "0a", which keeps the length at 32.
  for (auto b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

// Differing lengths answer at once; for equal lengths the loop gathers the differences of all
// bytes, so its duration does not tell where the first mismatch is.
bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

AccessControl::AccessControl() : asset_key_(random_secret()) {}

std::string AccessControl::plugin_asset_grant(std::string_view plugin) const {
  std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
  crypto_auth_hmacsha256_state state;
  // The key is the 32 characters of the hexadecimal text, not the 16 bytes behind them; whoever
  // recomputes a grant must use the same form.
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(asset_key_.data()), asset_key_.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(plugin.data()), plugin.size());
  crypto_auth_hmacsha256_final(&state, mac.data());
  std::string out;
  out.reserve(mac.size() * 2);
  for (auto b : mac) out += fmt::format("{:02x}", b);
  return out;
}

AccessControl::Grant AccessControl::register_window(const std::string& label) {
  Grant grant{random_secret(), random_secret()};
  std::scoped_lock lock(mutex_);
  // Dropping the earlier entry makes the window's old secret and unused token worthless and keeps
  // one entry per label.
  std::erase_if(entries_, [&](const Entry& e) { return e.label == label; });
  entries_.push_back(Entry{label, grant.secret, grant.token});
  return grant;
}

void AccessControl::forget_window(const std::string& label) {
  std::scoped_lock lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.label == label; });
}

std::optional<std::string> AccessControl::label_for_secret(std::string_view secret) const {
  std::scoped_lock lock(mutex_);
  std::optional<std::string> found;
  for (const auto& entry : entries_) {
    // No early exit on a match, so the time taken does not show the entry's position.
    if (constant_time_equal(entry.secret, secret)) found = entry.label;
  }
  return found;
}

std::optional<std::pair<std::string, std::string>> AccessControl::redeem_token(std::string_view token) {
  std::scoped_lock lock(mutex_);
  for (auto& entry : entries_) {
    // A spent token is an empty string, and two empty strings compare equal; the check keeps an
    // empty token from redeeming a spent entry.
    if (!entry.token.empty() && constant_time_equal(entry.token, token)) {
      entry.token.clear();
      return std::make_pair(entry.label, entry.secret);
    }
  }
  return std::nullopt;
}

void AccessControl::set_port(unsigned short port) {
  std::scoped_lock lock(mutex_);
  host_ = fmt::format("127.0.0.1:{}", port);
  origin_ = "http://" + host_;
  page_policy_ = page_load_policy(host_);
}

std::string AccessControl::page_policy() const {
  std::scoped_lock lock(mutex_);
  return page_policy_;
}

std::string page_load_policy(std::string_view host) {
  // 'self' covers the page's own WebSocket in CSP 3 only; the address is named for engines
  // that predate it. Inline styles and scripts are the page's own (the bundler inlines its
  // start-up), wasm runs the PDF reader. Nothing drawn (images, media, fonts, styles, frames)
  // is loaded from elsewhere; connections stay open to the page's own scripts, whose requests
  // elsewhere are the registry's and a plug-in's gated fetch.
  const std::string own = fmt::format("'self' http://{0} ws://{0} data: blob:", host);
  // form-action and base-uri are spelled out because default-src does not cover them.
  return fmt::format(
      "default-src {0}; script-src 'self' blob: 'unsafe-inline' 'unsafe-eval' 'wasm-unsafe-eval'; "
      "style-src {0} 'unsafe-inline'; img-src {0}; media-src {0}; font-src {0}; connect-src {0} https: http:; "
      "worker-src {0}; child-src {0}; frame-src {0}; object-src 'none'; manifest-src 'self'; "
      "form-action 'self'; base-uri 'self'",
      own);
}

// An exact text match: "localhost:8080" is refused although it may reach the same server.
bool AccessControl::host_allowed(std::string_view host) const {
  std::scoped_lock lock(mutex_);
  return host == host_;
}

bool AccessControl::origin_allowed(std::optional<std::string_view> origin) const {
  if (!origin) return true;
  std::scoped_lock lock(mutex_);
  return *origin == origin_;
}

}  // namespace quorex::shell
