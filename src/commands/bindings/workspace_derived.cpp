#include <string>
#include <vector>

#include "commands/binding.h"
#include "commands/bindings.h"
#include "workspace/model/results.h"

namespace quorex::commands::bindings {

namespace {

// No derived values are kept apart from their cells, so no cell changes: every workspace and
// property answers the empty list of deltas. Reads no state, so it answers before start-up.
Result<JsonText> no_cell_changed(std::string /*workspacePath*/, std::string /*propertyId*/) {
  return JsonText{workspace::encode_property_value_changes_reply({})};
}

}  // namespace

void invalidate_derived_for_property_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<no_cell_changed, RelativePathArg<std::string, "workspacePath", RelativeBecause::NeverRead>, Arg<std::string, "propertyId">>(
      std::move(request));
}

void invalidate_rollups_for_property_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<no_cell_changed, RelativePathArg<std::string, "workspacePath", RelativeBecause::NeverRead>, Arg<std::string, "propertyId">>(
      std::move(request));
}

}  // namespace quorex::commands::bindings
