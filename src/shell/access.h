#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorex::shell {

// Who may use the command channel: each window has its own random secret, handed to its
// page when the window is created, and a one-time token that a page load exchanges for a
// cookie holding that secret. Secrets are kept in memory only.
class AccessControl {
 public:
  struct Grant {
    std::string secret;
    std::string token;  // one-time
  };

  AccessControl();

  // A fresh secret and token for the window; replaces any earlier ones of that label.
  Grant register_window(const std::string& label);
  void forget_window(const std::string& label);

  // The label whose secret this is, compared in constant time.
  std::optional<std::string> label_for_secret(std::string_view secret) const;
  // Consumes a one-time token; answers the label and secret it was issued with.
  std::optional<std::pair<std::string, std::string>> redeem_token(std::string_view token);

  // The server's own address ("127.0.0.1:<port>") and origin.
  void set_port(unsigned short port);
  bool host_allowed(std::string_view host) const;
  // An absent Origin is allowed (plain page loads send none); any other must be our own.
  bool origin_allowed(std::optional<std::string_view> origin) const;
  // The Content-Security-Policy of every page the server answers: loads only from the server
  // itself (its WebSocket included), data: and blob:.
  std::string page_policy() const;

  // The local-file route serves an address by whose it is: the program's own pages get the run's
  // key, and their addresses carry it ahead of the path; a plug-in's address carries its id and
  // the grant made from the key for that id. Neither is ever handed to a plug-in's frame.
  const std::string& asset_key() const { return asset_key_; }
  // HMAC-SHA-256 of the plug-in id under the key's text, as lower-case hexadecimal digits.
  std::string plugin_asset_grant(std::string_view plugin) const;

 private:
  const std::string asset_key_;
  struct Entry {
    std::string label;
    std::string secret;
    std::string token;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::string host_;
  std::string origin_;
  std::string page_policy_;
};

// The page policy for the server at `host` ("127.0.0.1:<port>").
std::string page_load_policy(std::string_view host);

// 128 bits from the system's random source, as 32 hexadecimal digits.
std::string random_secret();

bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace quorex::shell
