#pragma once

// The records inside the capture protocol's envelopes: the payloads a browser extension sends
// and the results the host answers with. Payloads are read from the request's value tree;
// results become value trees, whose objects keep their keys in byte order.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/json.h"
#include "json/reader_once.h"

namespace quorex::capture_host {

struct GetDestinationPayload {
  std::string folder_id;
};

inline auto json_description(json::Tag<GetDestinationPayload>) {
  return json::record<GetDestinationPayload>("GetDestinationPayload",
                                             json::required("folderId", &GetDestinationPayload::folder_id));
}

// One value of a write, tagged by "type".
namespace write_value {
struct Text {
  std::string text;
  friend bool operator==(const Text&, const Text&) = default;
};
struct Number {
  double number = 0;
  friend bool operator==(const Number&, const Number&) = default;
};
struct Boolean {
  bool boolean = false;
  friend bool operator==(const Boolean&, const Boolean&) = default;
};
struct Date {
  std::int64_t start = 0;
  std::optional<std::int64_t> end;
  bool include_time = false;
  friend bool operator==(const Date&, const Date&) = default;
};
struct Options {
  std::vector<std::string> ids;
  friend bool operator==(const Options&, const Options&) = default;
};

inline auto json_description(json::Tag<Text>) { return json::record<Text>("Text", json::required("text", &Text::text)); }
inline auto json_description(json::Tag<Number>) {
  return json::record<Number>("Number", json::required("number", &Number::number));
}
inline auto json_description(json::Tag<Boolean>) {
  return json::record<Boolean>("Boolean", json::required("boolean", &Boolean::boolean));
}
inline auto json_description(json::Tag<Date>) {
  return json::record<Date>("Date", json::required("start", &Date::start), json::optional_defaulted("end", &Date::end),
                            json::defaulted("include_time", &Date::include_time));
}
inline auto json_description(json::Tag<Options>) {
  return json::record<Options>("Options", json::required("ids", &Options::ids));
}
}  // namespace write_value

using WriteValue = std::variant<write_value::Text, write_value::Number, write_value::Boolean, write_value::Date,
                                write_value::Options>;

}  // namespace quorex::capture_host

namespace quorex::json {
// The variant lives in std, so its description is found through this specialisation.
template <>
struct Reader<capture_host::WriteValue> : ReaderBase<capture_host::WriteValue> {
  template <class S>
  static Result<capture_host::WriteValue, ReadError> read_from(S source) {
    static const auto description = json::tagged<capture_host::WriteValue>(
        "WriteValue", "type", {"text", "number", "boolean", "date", "options"});
    return description.read(source);
  }
};
}  // namespace quorex::json

namespace quorex::capture_host {

struct WriteProperty {
  std::string id;
  WriteValue value;
};

inline auto json_description(json::Tag<WriteProperty>) {
  return json::record<WriteProperty>("WriteProperty", json::required("id", &WriteProperty::id),
                                     json::required("value", &WriteProperty::value));
}

struct WritePayload {
  std::string folder_id;
  std::string title;
  std::string markdown;
  std::vector<WriteProperty> properties;
};

inline auto json_description(json::Tag<WritePayload>) {
  return json::record<WritePayload>("WritePayload", json::required("folderId", &WritePayload::folder_id),
                                    json::required("title", &WritePayload::title),
                                    json::defaulted("markdown", &WritePayload::markdown),
                                    json::defaulted("properties", &WritePayload::properties));
}

// A payload record read from the request's value; the message has no position.
template <class T>
Result<T> read_payload(const json::Value& payload) {
  auto read = json::from_value<T>(payload);
  if (!read) return fail(read.error().message);
  return std::move(*read);
}

// --- results

struct OptionWire {
  std::string id;
  std::string name;
};

struct PropertyWire {
  std::string id;
  std::string name;
  std::string type;
  bool writable = false;
  std::vector<OptionWire> options;  // left out of the value when empty
};

struct DestinationWire {
  std::string folder_id;
  std::string name;
  std::string path;
  std::optional<std::string> icon;
  std::vector<PropertyWire> properties;
};

struct WriteResult {
  std::string folder_id;
  std::string member_id;
  std::string filename;
  std::string path;
};

json::Value ping_data_value();
json::Value destination_value(const DestinationWire& destination);
json::Value write_result_value(const WriteResult& result);

}  // namespace quorex::capture_host

// Read from value trees in write_payload_reader.cpp.
QX_JSON_READ_ONCE(quorex::capture_host::WritePayload)
