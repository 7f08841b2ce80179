#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "workspace/model/property.h"

namespace quorex::testing {

// A value from its JSON form, so cases read as the interface writes them.
inline workspace::PropertyValue value_of(std::string_view json) {
  auto read = json::from_text<workspace::PropertyValue>(json);
  if (!read) ADD_FAILURE() << json;
  return read ? *read : workspace::PropertyValue{};
}

// A value's JSON form; "none" for no value.
inline std::string shown(const std::optional<workspace::PropertyValue>& value) {
  return value ? workspace::to_json_text(*value) : "none";
}

}  // namespace quorex::testing
