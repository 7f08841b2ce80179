// The readers of the workspace commands' requests, compiled once for every unit that reads them.

#include "workspace/model/requests.h"

QX_JSON_READER(quorex::workspace::WorkspaceCellDemand)
QX_JSON_READER(quorex::workspace::WorkspaceCellRequest)
QX_JSON_READER(quorex::workspace::WorkspacePropertyValueMutation)
QX_JSON_READER(quorex::workspace::WorkspaceOpenSelector)
QX_JSON_READER(quorex::workspace::GlobalTagUpsertRequest)
QX_JSON_READER(quorex::workspace::FolderHeaderMode)
