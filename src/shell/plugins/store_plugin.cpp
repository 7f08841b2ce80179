/*
 * Gives pages access to key-value stores through numeric resource ids. `load` opens a store and
 * registers it; later commands pass the id as "rid", which `open_store` resolves before the work
 * is sorted into file work, queries and changes. Queries and changes run on the calling thread,
 * while anything that touches the disk goes to the blocking pool. The registry is shared with that
 * queued work and guarded by its own mutex.
 */
#include <cstdint>
#include <map>

#include "shell/plugins/plugin_support.h"
#include "shell/plugins/plugins.h"
#include "shell/plugins/store.h"

namespace quorex::shell {

namespace {

// A copy shares the same store. `auto_save` is settled by the load that registered the store.
struct OpenStore {
  std::shared_ptr<Store> store;
  bool auto_save = false;
};

// The loaded stores by resource id; one store per path, shared by every window.
class StoreRegistry {
 public:
  std::optional<std::uint64_t> find(const std::string& path) {
    std::scoped_lock lock(mutex_);
    auto it = by_path_.find(path);
    if (it == by_path_.end()) return std::nullopt;
    return it->second;
  }

  // The id of the store already loaded for the path, else of `loaded`.
  std::uint64_t add(OpenStore loaded) {
    std::scoped_lock lock(mutex_);
    // Two loads of one path can both miss in `find` and both read the file. If `next_id_` is 3,
    // the first to arrive gets 3 and the second also gets 3, its own copy being dropped, so all
    // callers share one store.
    auto [it, inserted] = by_path_.try_emplace(loaded.store->path().string(), next_id_);
    if (inserted) stores_.emplace(next_id_++, std::move(loaded));
    return it->second;
  }

  // Returns a copy, so the store stays alive for the caller after the lock is released.
  Result<OpenStore> get(std::uint64_t rid) {
    std::scoped_lock lock(mutex_);
    auto it = stores_.find(rid);
    if (it == stores_.end()) return fail("No store with resource id " + std::to_string(rid));
    return it->second;
  }

 private:
  std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::string, std::uint64_t> by_path_;
  std::map<std::uint64_t, OpenStore> stores_;
};

// The normalised text is the registry key, so "/data/./a.json" and "/data/a.json" lead to the same
// store.
Result<std::string> store_path(const PluginCall& call) {
  auto path = std::filesystem::path(QX_TRY(plugin_arg<std::string>(call, "path")));
  if (!path.is_absolute()) return fail("Store path must be absolute");
  return path.lexically_normal().string();
}

// Replies use the plain JSON type, which sorts object keys. The order of a store's keys survives
// because `values` and `entries` are arrays.
nlohmann::json reply_json(const nlohmann::ordered_json& value) { return nlohmann::json(value); }

class StorePlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "store"; }

  bool handle(std::string_view command, PluginCall& call) override {
    if (command == "load") {
      load(call);
      return true;
    }
    if (command == "get_store") {
      answer(call.reply, get_store(call));
      return true;
    }
    const bool file = command == "reload" || command == "save";
    // Unknown commands leave before the id is read, with the reply untouched for the caller to
    // use.
    if (!file && !is_change(command) && !is_query(command)) return false;
    auto open = open_store(call);
    if (!open) {
      call.reply.error(open.error());
    } else if (file) {
      // Captures a bool because `command` is only a view, which may be gone when the work runs.
      // The shared pointer keeps the store alive until then.
      run_blocking(call, [store = open->store, reload = command == "reload"](PluginCall& call) {
        answer(call.reply, reload ? store->reload() : store->save());
      });
    } else if (is_query(command)) {
      answer(call.reply, query(command, *open->store, call));
    } else {
      auto result = change(command, *open->store, call);
      // A failed change is answered at once and never triggers a save.
      if (!result || !open->auto_save) {
        answer(call.reply, result);
      } else {
        run_blocking(call, [store = open->store, result = *result](PluginCall& call) {
          auto saved = store->save();
          // A successful save passes on the result of the change, such as the boolean from
          // `delete`. When saving fails the caller gets the error, but the change stays in memory.
          answer(call.reply, saved ? Result<nlohmann::json>(result) : fail(saved.error()));
        });
      }
    }
    return true;
  }

 private:
  static bool is_change(std::string_view c) { return c == "set" || c == "delete" || c == "clear" || c == "reset"; }
  static bool is_query(std::string_view c) {
    return c == "get" || c == "get_many" || c == "has" || c == "keys" || c == "values" || c == "entries" ||
           c == "length";
  }

  // Only looks the path up: a store that is not loaded gives null and is not opened.
  Result<nlohmann::json> get_store(const PluginCall& call) {
    auto rid = registry_->find(QX_TRY(store_path(call)));
    return rid ? nlohmann::json(*rid) : nlohmann::json(nullptr);
  }

  Result<OpenStore> open_store(const PluginCall& call) {
    return registry_->get(QX_TRY(plugin_arg<std::uint64_t>(call, "rid")));
  }

  void load(PluginCall& call) {
    auto path = store_path(call);
    if (!path) return call.reply.error(path.error());
    // For a store already loaded the options are not read, so its defaults and auto-save setting
    // stay as they were.
    if (auto rid = registry_->find(*path)) return reply_value(call.reply, *rid);
    auto options = optional_arg<nlohmann::json>(call, "options");
    if (!options) return call.reply.error(options.error());
    nlohmann::ordered_json defaults = nlohmann::ordered_json::object();
    bool auto_save = false;
    if (*options && (*options)->is_object()) {
      const auto& o = **options;
      if (auto it = o.find("defaults"); it != o.end() && it->is_object()) defaults = nlohmann::ordered_json(*it);
      // A delay in milliseconds also turns it on; every change is written at once.
      if (auto it = o.find("autoSave"); it != o.end()) auto_save = it->is_boolean() ? it->get<bool>() : it->is_number();
    }
    // Captures the registry's shared pointer and not `this`, so the work does not depend on the
    // plug-in's lifetime. A failed open registers nothing, and a later load tries again.
    run_blocking(call, [registry = registry_, path = std::move(*path), defaults = std::move(defaults),
                        auto_save](PluginCall& call) mutable {
      auto store = Store::open(path, std::move(defaults));
      if (!store) return call.reply.error(store.error());
      reply_value(call.reply, registry->add(OpenStore{std::move(*store), auto_save}));
    });
  }

  static Result<nlohmann::json> change(std::string_view command, Store& store, const PluginCall& call) {
    if (command == "clear") {
      store.clear();
      return nullptr;
    }
    if (command == "reset") {
      store.reset();
      return nullptr;
    }
    auto key = QX_TRY(plugin_arg<std::string>(call, "key"));
    if (command == "delete") return store.erase(key);
    auto value = call.args.find("value");
    // A missing "value" stores null, and the key then counts as present.
    store.set(key, value == call.args.end() ? nlohmann::ordered_json() : nlohmann::ordered_json(*value));
    return nullptr;
  }

  static Result<nlohmann::json> query(std::string_view command, Store& store, const PluginCall& call) {
    if (command == "keys") return store.keys();
    if (command == "values") return reply_json(store.values());
    if (command == "entries") return reply_json(store.entries());
    if (command == "length") return store.length();
    // Several keys in one call: [[value, exists], ...] in the order asked.
    if (command == "get_many") {
      auto answers = nlohmann::json::array();
      for (const auto& key : QX_TRY(plugin_arg<std::vector<std::string>>(call, "keys"))) {
        auto value = store.get(key);
        // With only "a" stored as 1, asking for ["a", "b"] gives [[1, true], [null, false]]; a
        // missing key is not an error.
        answers.push_back(nlohmann::json::array({value ? reply_json(*value) : nlohmann::json(), value.has_value()}));
      }
      return answers;
    }
    auto key = QX_TRY(plugin_arg<std::string>(call, "key"));
    if (command == "has") return store.has(key);
    auto value = store.get(key);
    // The flag tells a stored null, [null, true], from a missing key, [null, false].
    return nlohmann::json::array({value ? reply_json(*value) : nlohmann::json(), value.has_value()});
  }

  std::shared_ptr<StoreRegistry> registry_ = std::make_shared<StoreRegistry>();
};

}  // namespace

std::unique_ptr<ShellPlugin> make_store_plugin() { return std::make_unique<StorePlugin>(); }

}  // namespace quorex::shell
