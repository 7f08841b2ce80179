#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "core/uuid.h"

namespace quorex::folder_store {

// An id given as text: "Invalid <what> ID <text>: <reason>" when it is no UUID.
inline Result<Uuid> parse_named_id(std::string_view what, std::string_view text) {
  auto id = parse_uuid(text);
  if (!id) return fail("Invalid " + std::string(what) + " ID " + std::string(text) + ": " + id.error());
  return *id;
}

}  // namespace quorex::folder_store
