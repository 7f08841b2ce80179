// The readers of a property's configuration, compiled once for every unit that reads them.

#include "workspace/model/property.h"

QX_JSON_READER(quorex::workspace::RelationDirection)
QX_JSON_READER(quorex::workspace::OptionColor)
QX_JSON_READER(quorex::workspace::PropertyOption)
QX_JSON_READER(quorex::workspace::CustomNumberAffix)
QX_JSON_READER(quorex::workspace::PropertyConfig)
