#include "commands/plugin_call_guard.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/binding.h"
#include "commands/raw_body.h"
#include "core/quorex_home.h"
#include "json/writer.h"
#include "services/net/web_url.h"
#include "services/plugins/plugin_path_confinement.h"
#include "services/plugins/plugin_rules.h"
#include "services/plugins/plugin_state.h"

namespace quorex::commands {

namespace {

namespace plugins = services::plugins;

enum class Need { Nothing, Read, Write };

enum class PathUse {
  None,
  // The item is opened here from its held folder, and the command works on that descriptor.
  Held,
  // The command works on the entry's name in its folder, held open here (entry facts, new folders).
  EntryInHeld,
  // The path is resolved and handed on canonical; the reply waits for its folder to be unchanged.
  Named,
  // As EntryInHeld, for a rename or trash: Quorex Home and every folder holding it are refused too.
  Change,
  // The file is opened here and the command reads it through the open descriptor.
  ReadFile,
  // The command writes into the folder held open here, following no link at the last step.
  WriteFile,
};

struct Rule {
  std::string_view command;
  Need need;
  PathUse use;
};

// Every command a plug-in's call may name: the approved ones and those of its typed file and
// git operations.
constexpr std::array kRules{
    Rule{"get_system_paths_cmd", Need::Nothing, PathUse::None},
    Rule{"get_drives_cmd", Need::Nothing, PathUse::None},
    Rule{"ffmpeg_available_cmd", Need::Nothing, PathUse::None},
    Rule{"is_macos_cmd", Need::Nothing, PathUse::None},
    Rule{"get_full_disk_access_status_cmd", Need::Nothing, PathUse::None},
    Rule{"check_plugin_path_cmd", Need::Nothing, PathUse::None},
    Rule{"get_image_thumbnail_cmd", Need::Read, PathUse::Held},
    Rule{"get_folder_thumbnail_cmd", Need::Read, PathUse::Held},
    Rule{"read_directory", Need::Read, PathUse::Held},
    Rule{"read_plugin_directory_cmd", Need::Read, PathUse::Held},
    Rule{"get_file_metadata_cmd", Need::Read, PathUse::Held},
    Rule{"get_embedded_audio_cover_cmd", Need::Read, PathUse::Held},
    Rule{"get_path_entry_cmd", Need::Read, PathUse::EntryInHeld},
    Rule{"get_git_info_cmd", Need::Read, PathUse::Held},
    Rule{"get_repo_languages_cmd", Need::Read, PathUse::Held},
    Rule{"watch_directory_cmd", Need::Read, PathUse::Held},
    Rule{"unwatch_directory_cmd", Need::Read, PathUse::Named},
    Rule{"read_text_file_cmd", Need::Read, PathUse::ReadFile},
    Rule{"read_plugin_text_file_cmd", Need::Read, PathUse::ReadFile},
    Rule{"read_plugin_binary_file_cmd", Need::Read, PathUse::ReadFile},
    Rule{"create_directory_cmd", Need::Write, PathUse::EntryInHeld},
    Rule{"rename_path_cmd", Need::Write, PathUse::Change},
    Rule{"delete_file_cmd", Need::Write, PathUse::Change},
    Rule{"write_plugin_text_file_cmd", Need::Write, PathUse::WriteFile},
    Rule{"write_plugin_binary_file_cmd", Need::Write, PathUse::WriteFile},
};

std::string denied(std::string_view command) {
  return "Permission denied: command \"" + std::string(command) +
         "\" is not allowed. This plugin may need additional permissions.";
}

bool satisfied(Need need, const std::vector<std::string>& granted) {
  auto has = [&](std::string_view p) { return std::find(granted.begin(), granted.end(), p) != granted.end(); };
  switch (need) {
    case Need::Nothing:
      return true;
    case Need::Read:
      return has("filesystem.read") || has("filesystem.write");
    case Need::Write:
      return has("filesystem.write");
  }
  return false;
}

// The permissions the person approved for the plug-in. (An enable is written after the plug-in
// first ran, so the approval is what grants.)
Result<std::vector<std::string>> granted_permissions(const std::string& id) {
  QX_TRY_VOID(plugins::validate_plugin_id(id));
  auto trust = QX_TRY(plugins::load_plugin_trust_state());
  auto approved = trust.approved_permissions.find(id);
  if (approved == trust.approved_permissions.end()) return fail("Plugin " + id + " has no approved permissions");
  return std::move(approved->second);
}

plugins::ResolveMode resolve_mode(PathUse use) {
  switch (use) {
    case PathUse::EntryInHeld:
      return plugins::ResolveMode::Entry;
    case PathUse::Change:
      return plugins::ResolveMode::Change;
    default:
      return plugins::ResolveMode::Target;
  }
}

const Rule* rule_for(std::string_view command) {
  for (const auto& rule : kRules) {
    if (rule.command == command) return &rule;
  }
  return nullptr;
}

json::Value* json_arguments(shell::CommandRequest& request) {
  auto* body = std::get_if<json::Value>(&request.body);
  return body != nullptr && body->is_object() ? body : nullptr;
}

// The path the call names; none when it names none in the expected place (its binding then
// answers with its own message).
std::optional<std::string> named_path(shell::CommandRequest& request, const Rule& rule) {
  if (rule.command == "write_plugin_binary_file_cmd") {
    auto path = read_path_header(request.headers);
    return path ? std::optional(std::move(*path)) : std::nullopt;
  }
  auto* args = json_arguments(request);
  if (args == nullptr) return std::nullopt;
  auto found = args->find("path");
  if (found == args->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

void rename_path(shell::CommandRequest& request, const Rule& rule, const std::string& path) {
  if (rule.command == "write_plugin_binary_file_cmd") {
    request.headers.set(std::string(kPathHeader), net::percent_encode_component(path));
  } else {
    (*json_arguments(request))["path"] = path;
  }
}

// What the guarded call holds until it is answered, and how its answer is shown.
struct Held {
  plugins::ConfinedPath confined;
  platform::UniqueFd item;
  // Names the command saw and what stands for them in the answer: in messages, the path the
  // plug-in gave; in rows, the canonical path (a descriptor's name is never shown).
  std::vector<std::pair<std::string, std::string>> message_names;
  std::string row_prefix;
  std::string row_canonical;
  std::string given;
  bool check_parent = false;
};

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string restore_names(std::string text, const Held& held) {
  for (const auto& [shown, given] : held.message_names) text = replace_all(std::move(text), shown, given);
  return text;
}

// Every JSON string that is the descriptor's name or starts with it and "/" gets the canonical
// path in its place.
std::string restore_rows(std::string text, const Held& held) {
  if (held.row_prefix.empty()) return text;
  const std::string needle = "\"" + held.row_prefix;
  json::Writer escaped;
  escaped.string(held.row_canonical);
  std::string with = std::move(escaped).take();
  with.pop_back();
  // Below "/", the canonical name of a row is "/" and its own name, not "//name".
  const std::string below = held.row_canonical == "/" ? "\"" : with;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    const auto end = at + needle.size();
    if (end >= text.size() || (text[end] != '/' && text[end] != '"')) continue;
    text.replace(at, needle.size(), text[end] == '/' ? below : with);
  }
  return text;
}

// Answers through the original channel once the command answered: names put back, and no
// reply when the folder the path led to was replaced meanwhile.
shell::ReplyChannel guarded_reply(shell::ReplyChannel original, std::shared_ptr<Held> held) {
  auto target = std::make_shared<shell::ReplyChannel>(std::move(original));
  return shell::ReplyChannel([target, held](shell::Reply reply) {
    if (held->check_parent && reply.kind != shell::Reply::Kind::Error && !plugins::parent_unchanged(held->confined)) {
      target->error("Path changed while a plugin used it: " + held->given);
      return;
    }
    switch (reply.kind) {
      case shell::Reply::Kind::Json:
        return target->json(restore_rows(std::move(reply.text), *held));
      case shell::Reply::Kind::Bytes:
        return target->bytes(std::move(reply.bytes));
      case shell::Reply::Kind::Error:
        return target->error(restore_names(std::move(reply.text), *held));
    }
  });
}

// Checks the call and readies it to run; the error is the refusal to answer with.
Status prepare(shell::CommandRequest& request, const std::string& id) {
  const auto granted = QX_TRY(granted_permissions(id));
  const Rule* rule = rule_for(request.name);
  if (rule == nullptr || !satisfied(rule->need, granted)) return fail(denied(request.name));
  if (rule->use == PathUse::None) return {};
  auto given = named_path(request, *rule);
  if (!given) return {};

  const auto home = QX_TRY(home::resolve_quorex_home());
  const auto root = QX_TRY(plugins::protected_root(home.string()));
  auto held = std::make_shared<Held>();
  held->confined = QX_TRY(plugins::confine_path(*given, root, resolve_mode(rule->use)));
  held->given = *given;

  if (rule->command == "rename_path_cmd") {
    // The new name stays in the same folder, and that folder's new entry is checked as well.
    auto* args = json_arguments(request);
    auto name = args->find("newName");
    if (name != args->end() && name->is_string()) {
      const auto text = name->get<std::string>();
      if (text.empty() || text == "." || text == ".." || text.find('/') != std::string::npos) {
        return fail("Plugins rename within one folder: " + text);
      }
      const auto& path = held->confined.path;
      QX_TRY(plugins::confine_path(path.substr(0, path.rfind('/') + 1) + text, root, plugins::ResolveMode::Entry));
    }
  }

  const std::string& canonical = held->confined.path;
  std::string handed;
  switch (rule->use) {
    case PathUse::Held:
      held->item = QX_TRY(plugins::hold_confined(held->confined, root));
      handed = plugins::descriptor_path(held->item.get());
      held->message_names = {{handed, *given}};
      held->row_prefix = handed;
      held->row_canonical = canonical;
      break;
    case PathUse::ReadFile:
      held->item = QX_TRY(plugins::open_confined(held->confined, root));
      handed = plugins::descriptor_path(held->item.get());
      held->message_names = {{handed, *given}};
      break;
    case PathUse::EntryInHeld:
    case PathUse::Change:
    case PathUse::WriteFile: {
      const std::string folder = plugins::descriptor_path(held->confined.parent.get());
      const std::string_view name = plugins::last_name(canonical);
      handed = name.empty() ? folder : folder + "/" + std::string(name);
      held->message_names = {{handed, *given}, {folder, std::string(canonical.substr(0, canonical.rfind('/')))}};
      held->row_prefix = folder;
      held->row_canonical = canonical.substr(0, canonical.rfind('/'));
      if (held->row_canonical.empty()) held->row_canonical = "/";
      break;
    }
    default:
      handed = canonical;
      held->check_parent = true;
      break;
  }
  rename_path(request, *rule, handed);
  request.reply = guarded_reply(std::move(request.reply), std::move(held));
  return {};
}

// Plug-in calls that change files run one at a time, each from its check until it is answered,
// so that one call cannot swap a folder for a link between another's check and its work.
class ChangeTurns {
 public:
  using Work = std::function<void(std::shared_ptr<void> turn)>;

  void take(shell::App& app, Work work) {
    {
      std::lock_guard lock(mutex_);
      if (busy_) {
        waiting_.push_back(std::move(work));
        return;
      }
      busy_ = true;
    }
    start(app, std::move(work));
  }

 private:
  // The turn is given back when the last holder lets it go: the answer sent, or the call dropped.
  void start(shell::App& app, Work work) {
    std::shared_ptr<void> turn(static_cast<void*>(this), [&app](void* turns) { static_cast<ChangeTurns*>(turns)->pass_on(app); });
    detail::post_to_pool(app, [work = std::move(work), turn = std::move(turn)]() mutable { work(std::move(turn)); });
  }

  void pass_on(shell::App& app) {
    Work next;
    {
      std::lock_guard lock(mutex_);
      if (waiting_.empty()) {
        busy_ = false;
        return;
      }
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    start(app, std::move(next));
  }

  std::mutex mutex_;
  bool busy_ = false;
  std::deque<Work> waiting_;
};

ChangeTurns& change_turns() {
  static ChangeTurns turns;
  return turns;
}

bool changes_files(std::string_view command) {
  const Rule* rule = rule_for(command);
  return rule != nullptr && rule->need == Need::Write;
}

}  // namespace

Result<platform::UniqueFd> open_plugin_asset(const std::string& path, const std::string& plugin) {
  const auto granted = QX_TRY(granted_permissions(plugin));
  if (!satisfied(Need::Read, granted)) return fail("Permission denied: asset addresses need filesystem.read");
  const auto home = QX_TRY(home::resolve_quorex_home());
  const auto root = QX_TRY(plugins::protected_root(home.string()));
  const auto confined = QX_TRY(plugins::confine_path(path, root, plugins::ResolveMode::Target));
  return plugins::open_confined(confined, root);
}

std::function<void(shell::CommandRequest&&)> shell_plugin_route(std::function<void(shell::CommandRequest&&)> dispatch) {
  return [dispatch = std::move(dispatch)](shell::CommandRequest&& request) {
    if (request.headers.get(kPluginHeader)) return request.reply.error(denied(request.name));
    dispatch(std::move(request));
  };
}

void guard_plugin_call(shell::CommandRequest&& request, Binding binding) {
  auto& app = *request.sender.app;
  const bool changing = changes_files(request.name);
  ChangeTurns::Work work = [request = std::make_shared<shell::CommandRequest>(std::move(request)),
                            binding](std::shared_ptr<void> turn) mutable {
    const std::string id(request->headers.get(kPluginHeader).value_or(""));
    if (auto ready = prepare(*request, id); !ready) {
      request->reply.error(std::move(ready).error());
      return;
    }
    if (turn) {
      // The turn is held until the call is answered.
      auto original = std::make_shared<shell::ReplyChannel>(std::move(request->reply));
      request->reply = shell::ReplyChannel([original, turn = std::move(turn)](shell::Reply reply) {
        switch (reply.kind) {
          case shell::Reply::Kind::Json:
            return original->json(std::move(reply.text));
          case shell::Reply::Kind::Bytes:
            return original->bytes(std::move(reply.bytes));
          case shell::Reply::Kind::Error:
            return original->error(std::move(reply.text));
        }
      });
    }
    binding(std::move(*request));
  };
  if (changing) {
    change_turns().take(app, std::move(work));
  } else {
    detail::post_to_pool(app, [work = std::move(work)]() mutable { work(nullptr); });
  }
}

}  // namespace quorex::commands
