// The reader of a write's payload, compiled once for every unit that reads one. Payloads are
// read from the request's value tree only, so the text form is not compiled (a call of
// json::from_text<WritePayload> would not link).

#include "capture_host/capture_records.h"

quorex::Result<quorex::capture_host::WritePayload, quorex::json::ReadError>
quorex::json::Reader<quorex::capture_host::WritePayload>::read_from(ValueSource source) {
  return read_described<quorex::capture_host::WritePayload>(source);
}

quorex::Result<quorex::capture_host::WritePayload, quorex::json::ReadError>
quorex::json::Reader<quorex::capture_host::WritePayload>::read(const Value& value) {
  return from_value<quorex::capture_host::WritePayload>(value);
}
