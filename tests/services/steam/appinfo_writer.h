#pragma once

// Writes small appinfo.vdf files for tests, in either magic.

#include <cstdint>
#include <string>
#include <vector>

#include "services/steam/appinfo.h"

namespace quorex::testing {

class AppInfoWriter {
 public:
  explicit AppInfoWriter(bool key_table) : key_table_(key_table) {}

  std::string key(const std::string& name) {
    if (!key_table_) return name + '\0';
    for (std::uint32_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] == name) return le32(i);
    }
    keys_.push_back(name);
    return le32(static_cast<std::uint32_t>(keys_.size() - 1));
  }
  // A key given as a raw table index (table mode only).
  static std::string index(std::uint32_t i) { return le32(i); }

  std::string text(const std::string& k, const std::string& value) { return "\x01" + key(k) + value + '\0'; }
  std::string number(const std::string& k, std::uint32_t value) { return "\x02" + key(k) + le32(value); }
  std::string object(const std::string& k, const std::string& body) {
    return std::string(1, '\0') + key(k) + body + "\x08";
  }

  // One entry: 60 skipped bytes, then the node body of `fields`.
  void app(std::uint32_t id, const std::string& fields) { raw_app(id, std::string(60, 'x') + fields + "\x08"); }
  void raw_app(std::uint32_t id, const std::string& entry) {
    entries_ += le32(id) + le32(static_cast<std::uint32_t>(entry.size())) + entry;
  }

  // The whole file; `terminated` false leaves out the closing 0 of the list.
  std::string bytes(bool terminated = true) const {
    std::string list = entries_ + (terminated ? le32(0) : "");
    if (!key_table_) return le32(steam::kAppInfoInlineKeys) + le32(1) + list;
    std::string table = le32(static_cast<std::uint32_t>(keys_.size()));
    for (const auto& k : keys_) table += k + '\0';
    const std::uint64_t offset = 16 + list.size();
    return le32(steam::kAppInfoKeyTable) + le32(1) + le32(static_cast<std::uint32_t>(offset)) +
           le32(static_cast<std::uint32_t>(offset >> 32)) + list + table;
  }

  static std::string le32(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  }

 private:
  bool key_table_;
  std::vector<std::string> keys_;
  std::string entries_;
};

}  // namespace quorex::testing
