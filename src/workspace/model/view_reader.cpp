// The readers of the saved views, compiled once for every unit that reads them.

#include "workspace/model/view.h"

QX_JSON_READER(quorex::workspace::SortCriteria)
QX_JSON_READER(quorex::workspace::SavedColumnConfig)
QX_JSON_READER(quorex::workspace::SavedWorkspaceView)
