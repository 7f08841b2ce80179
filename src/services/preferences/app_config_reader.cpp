// The JSON reader of the whole configuration, compiled once for every unit that reads one.

#include "services/preferences/app_config.h"

QX_JSON_READER(quorex::preferences::AppConfig)
