#pragma once

// The per-item steps of property mutations before anything is written: option id texts as
// identifiers, relation targets as the rows that store them, and the set or clear label of
// each mutation of a batch.

#include <functional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/uuid.h"
#include "workspace/model/property.h"
#include "workspace/model/requests.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

// One identifier per text, in order. Failure: "Invalid option ID <text>: <reason>".
Result<std::vector<Uuid>> parse_option_ids(const std::vector<std::string>& texts);

// A null value clears, anything else sets.
CellOperation mutation_label(const WorkspacePropertyValueMutation& mutation);

using LabelledMutationStep =
    std::function<Result<WorkspaceCellDelta>(const WorkspacePropertyValueMutation&, CellOperation)>;

// Hands each mutation in order to `step` with its label and collects what it returns; the
// first failure stops the batch.
Result<std::vector<WorkspaceCellDelta>> label_atomic_mutations(
    const std::vector<WorkspacePropertyValueMutation>& mutations, const LabelledMutationStep& step);

}  // namespace quorex::workspace
