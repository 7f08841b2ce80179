#pragma once

// A Structured Folder's presentation document as a value tree: read, and committed against
// the presentation revision it was read at. Each takes the Folder Store lock once.

#include <cstdint>
#include <string>
#include <string_view>

#include "folder_store/folder_store.h"
#include "folder_store/structured_location.h"

namespace quorex::folder_store {

// The folder's bundle, bound or found at its ".quorex"; Invalid "Not a Structured Folder"
// for a folder without one.
ProfileResult<StructuredFolderPresentation> inspect_structured_folder(const FolderStore& store,
                                                                      std::string_view path);

// Writes the document into the bundle the folder's binding names when it is still at
// `expected_revision`; otherwise Invalid
// "Structured Folder conflict: presentation revision changed from {} to {}" and nothing is
// written. A document that does not decode is refused before anything is touched.
ProfileResult<void> commit_structured_presentation(const FolderStore& store, std::string_view path,
                                                   std::uint64_t expected_revision, const json::Value& document,
                                                   std::uint64_t now_ms);

}  // namespace quorex::folder_store
