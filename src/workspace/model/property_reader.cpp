// The readers of a property's definition, values and relation targets, compiled once for every
// unit that reads them.

#include "workspace/model/property.h"

QX_JSON_READER(quorex::workspace::PropertyDef)
QX_JSON_READER(quorex::workspace::RelationTarget)
QX_JSON_READER(quorex::workspace::PropertyValue)
