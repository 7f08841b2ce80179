// The readers of the workspace schema and its page and default view, compiled once for every unit
// that reads them.

#include "workspace/model/view.h"

QX_JSON_READER(quorex::workspace::DefaultViewConfig)
QX_JSON_READER(quorex::workspace::WorkspacePageConfig)
QX_JSON_READER(quorex::workspace::WorkspaceSchema)
