#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::shell {

// One key-value store file: a JSON object, kept in memory and written on `save`. Keys keep
// the order in which they were first set. Every operation may come from any thread.
class Store {
 public:
  // A missing file loads as empty; keys of `defaults` the file lacks are added.
  static Result<std::shared_ptr<Store>> open(std::filesystem::path path, nlohmann::ordered_json defaults);

  const std::filesystem::path& path() const { return path_; }

  void set(const std::string& key, nlohmann::ordered_json value);
  std::optional<nlohmann::ordered_json> get(const std::string& key) const;
  bool has(const std::string& key) const;
  bool erase(const std::string& key);  // whether the key was there
  void clear();                        // empty
  void reset();                        // back to the defaults
  std::vector<std::string> keys() const;
  nlohmann::ordered_json values() const;   // array
  nlohmann::ordered_json entries() const;  // [[key, value], ...]
  std::size_t length() const;

  // Reads the file again; on failure the store keeps what it held.
  Status reload();
  Status save() const;

 private:
  Store(std::filesystem::path path, nlohmann::ordered_json defaults, nlohmann::ordered_json data);

  std::filesystem::path path_;
  nlohmann::ordered_json defaults_;
  mutable std::mutex save_mutex_;  // keeps two saves from landing in the wrong order
  mutable std::mutex mutex_;
  nlohmann::ordered_json data_;
};

}  // namespace quorex::shell
