#pragma once

// The records inside the capture protocol's envelopes: the payloads a browser extension sends
// and the results the host answers with. Payloads are read from the request's value tree;
// results become value trees, whose objects keep their keys in byte order.

#include <concepts>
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

template <std::same_as<GetDestinationPayload> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("GetDestinationPayload", json::required("folderId", &T::folder_id));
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

template <std::same_as<Text> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Text", json::required("text", &T::text));
}
template <std::same_as<Number> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Number", json::required("number", &T::number));
}
template <std::same_as<Boolean> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Boolean", json::required("boolean", &T::boolean));
}
template <std::same_as<Date> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Date", json::required("start", &T::start), json::optional_defaulted("end", &T::end),
                         json::defaulted("include_time", &T::include_time));
}
template <std::same_as<Options> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Options", json::required("ids", &T::ids));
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

template <std::same_as<WriteProperty> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("WriteProperty", json::required("id", &T::id), json::required("value", &T::value));
}

struct WritePayload {
  std::string folder_id;
  std::string title;
  std::string markdown;
  std::vector<WriteProperty> properties;
};

template <std::same_as<WritePayload> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("WritePayload", json::required("folderId", &T::folder_id), json::required("title", &T::title),
                         json::defaulted("markdown", &T::markdown), json::defaulted("properties", &T::properties));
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
