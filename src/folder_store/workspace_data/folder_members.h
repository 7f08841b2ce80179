#pragma once

// A bundle's member row as the folder observation writes it, and the name order of the
// relation-target search and the property browser.

#include <string_view>

#include "folder_store/structured/catalog_readers.h"
#include "json/writer.h"

namespace quorex::workspace {

// {"memberId","relativePath","basename","memberKind","lifecycle"}, every value copied from the row.
void serialize_folder_member(json::Writer& w, const folder_store::structured::StructuredMember& member);

// Folded order (full Unicode lower case, then bytes), the texts as given breaking ties.
bool cmp_lowercase(std::string_view a, std::string_view b);

}  // namespace quorex::workspace
