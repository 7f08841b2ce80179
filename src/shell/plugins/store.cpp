/*
 * Holds one JSON object in memory and moves it to and from its file. `open` and `reload` share
 * `read_store`, which parses the file and fills in the defaults; the other operations work on
 * `data_` under `mutex_`, and changes reach the disk only through `save`. `data_` is always an
 * object, and `path_` and `defaults_` never change after construction, so they are read without
 * the lock.
 */
#include "shell/plugins/store.h"

#include "shell/plugins/atomic_file.h"
#include "shell/plugins/plugin_support.h"

namespace quorex::shell {

namespace {

Result<nlohmann::ordered_json> read_store(const std::filesystem::path& path, const nlohmann::ordered_json& defaults) {
  auto text = QX_TRY(read_file_if_exists(path));
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  if (text) {
    try {
      data = nlohmann::ordered_json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
      return fail("Failed to parse store " + path.string() + ": " + e.what());
    }
    if (!data.is_object()) return fail("Failed to parse store " + path.string() + ": the file is not a JSON object");
  }
  for (const auto& [key, value] : defaults.items()) {
    // The file wins over the defaults, even with a null value: defaults {"a": 1, "b": 2} and file
    // {"b": 5} give {"b": 5, "a": 1}.
    if (!data.contains(key)) data[key] = value;
  }
  return data;
}

}  // namespace

Store::Store(std::filesystem::path path, nlohmann::ordered_json defaults, nlohmann::ordered_json data)
    : path_(std::move(path)), defaults_(std::move(defaults)), data_(std::move(data)) {}

Result<std::shared_ptr<Store>> Store::open(std::filesystem::path path, nlohmann::ordered_json defaults) {
  if (!defaults.is_object()) defaults = nlohmann::ordered_json::object();
  auto data = QX_TRY(read_store(path, defaults));
  // Plain new, since make_shared cannot reach the private constructor.
  return std::shared_ptr<Store>(new Store(std::move(path), std::move(defaults), std::move(data)));
}

void Store::set(const std::string& key, nlohmann::ordered_json value) {
  std::scoped_lock lock(mutex_);
  // Replacing the value of an existing key keeps its place in the order.
  data_[key] = std::move(value);
}

std::optional<nlohmann::ordered_json> Store::get(const std::string& key) const {
  std::scoped_lock lock(mutex_);
  auto it = data_.find(key);
  if (it == data_.end()) return std::nullopt;
  // Returns a copy, which stays valid once the lock is released.
  return *it;
}

bool Store::has(const std::string& key) const {
  std::scoped_lock lock(mutex_);
  return data_.contains(key);
}

bool Store::erase(const std::string& key) {
  std::scoped_lock lock(mutex_);
  return data_.erase(key) > 0;
}

void Store::clear() {
  std::scoped_lock lock(mutex_);
  data_ = nlohmann::ordered_json::object();
}

void Store::reset() {
  std::scoped_lock lock(mutex_);
  // Keys outside the defaults are dropped, unlike in `reload`, which keeps what the file holds.
  data_ = defaults_;
}

std::vector<std::string> Store::keys() const {
  std::scoped_lock lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [key, value] : data_.items()) out.push_back(key);
  return out;
}

nlohmann::ordered_json Store::values() const {
  std::scoped_lock lock(mutex_);
  auto out = nlohmann::ordered_json::array();
  for (const auto& [key, value] : data_.items()) out.push_back(value);
  return out;
}

nlohmann::ordered_json Store::entries() const {
  std::scoped_lock lock(mutex_);
  auto out = nlohmann::ordered_json::array();
  // As `out` is an array, the braces append a pair such as ["a", 1] and not an object member.
  for (const auto& [key, value] : data_.items()) out.push_back({key, value});
  return out;
}

std::size_t Store::length() const {
  std::scoped_lock lock(mutex_);
  return data_.size();
}

Status Store::reload() {
  // The file is read before the lock is taken, so other threads are not held up by the disk. On
  // success, unsaved changes are replaced.
  auto data = QX_TRY(read_store(path_, defaults_));
  std::scoped_lock lock(mutex_);
  data_ = std::move(data);
  return {};
}

Status Store::save() const {
  std::scoped_lock saving(save_mutex_);
  std::string text;
  {
    std::scoped_lock lock(mutex_);
    text = json_text(data_, 2);
  }
  return write_file_atomically(path_, text + "\n");
}

}  // namespace quorex::shell
