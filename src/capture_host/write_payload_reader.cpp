// The reader of a write's payload, compiled once for every unit that reads one.

#include "capture_host/capture_records.h"

QX_JSON_READER(quorex::capture_host::WritePayload)
