#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "commands/binding.h"
#include "commands/json_text.h"
#include "core/result.h"
#include "json/json.h"
#include "shell/app.h"

namespace quorex::commands {

// The page's early start asks some reads before the Workspace checks answer, with this member set:
// the core does them only at a folder bound to its Workspace data, and answers null elsewhere
// (a plain folder, a portable bundle still to be agreed to, data in the Trash), binding nothing.
using OnlyIfWorkspace = Arg<std::optional<bool>, "onlyIfWorkspace">;

// Whether `root` is a folder bound to its Workspace data.
bool is_bound_workspace_root(shell::App& app, const std::optional<std::string>& root);

// Whether a call asked ahead of the checks is to be answered null, not done.
inline bool asked_ahead_elsewhere(shell::App& app, std::optional<bool> only_if_workspace,
                                  const std::optional<std::string>& root) {
  return only_if_workspace.value_or(false) && !is_bound_workspace_root(app, root);
}

// `Fn` behind that rule: called with the binding's values after the application and the member,
// the Workspace Folder's path being the one at `Root` among them.
template <auto Fn, std::size_t Root>
inline constexpr auto unless_asked_ahead_elsewhere = [](std::reference_wrapper<shell::App> app,
                                                        std::optional<bool> only_if_workspace,
                                                        auto... values) -> Result<JsonText> {
  if (asked_ahead_elsewhere(app, only_if_workspace, std::get<Root>(std::tie(values...)))) return JsonText{"null"};
  auto result = std::invoke(Fn, std::move(values)...);
  if (!result) return fail(std::move(result).error());
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(*result)>, JsonText>) {
    return std::move(*result);
  } else {
    return JsonText{QX_TRY(json::to_json(*result))};
  }
};

}  // namespace quorex::commands
