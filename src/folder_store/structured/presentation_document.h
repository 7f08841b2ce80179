#pragma once

// The presentation document of a bundle (`presentation.json`): its records, the strict reader
// of the file and of a value tree, the byte-exact encoder and the observed hash.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "folder_store/profile_store_error.h"
#include "json/json.h"
#include "workspace/model/view_state.h"

namespace quorex::folder_store::structured {

using ExtraMembers = std::map<std::string, json::Value>;
using ViewStatePresentation = workspace::ViewStatePresentation;

struct FolderDisplayPresentation {
  std::optional<std::string> name;
  std::optional<std::string> icon;
  std::optional<json::Value> iconColor;  // kept as given
  ExtraMembers extra;
  friend bool operator==(const FolderDisplayPresentation&, const FolderDisplayPresentation&) = default;
};

struct StructuredFolderHeaderPresentation {
  bool fileHidden = false;
  bool pageHidden = false;
  ExtraMembers extra;
  friend bool operator==(const StructuredFolderHeaderPresentation&,
                         const StructuredFolderHeaderPresentation&) = default;
};

struct PagePresentation {
  std::vector<std::string> propertyOrder;
  std::map<std::string, json::Value> propertyVisibility;
  bool compactProperties = false;
  bool fullWidth = false;
  ExtraMembers extra;
  friend bool operator==(const PagePresentation&, const PagePresentation&) = default;
};

// A saved view's unknown members live in the extra members of its view state.
struct SavedViewPresentation {
  std::string id;
  std::string name;
  std::optional<std::string> icon;
  ViewStatePresentation state;
};

struct StructuredPresentationDocument {
  std::uint32_t documentVersion = 1;
  std::uint64_t presentationRevision = 0;
  FolderDisplayPresentation folderDisplay;
  StructuredFolderHeaderPresentation folderHeader;
  PagePresentation page;
  ViewStatePresentation folderDefaults;
  std::vector<SavedViewPresentation> savedViews;
  ExtraMembers extra;
};

// The largest presentation.json that is read; a larger one is invalid.
inline constexpr std::size_t kPresentationReadLimit = std::size_t{16} << 20;

bool is_empty_view_state(const ViewStatePresentation& state);

// The whole text of a presentation.json: one object, only whitespace after it, 128 levels at
// most. The version is not checked here.
Result<StructuredPresentationDocument, json::ReadError> read_structured_presentation_document(std::string_view text);

// The exact bytes of presentation.json.
Result<std::string, ProfileStoreError> encode_structured_presentation(const StructuredPresentationDocument& document);
Result<json::Value, ProfileStoreError> structured_presentation_to_value(const StructuredPresentationDocument& document);
Result<StructuredPresentationDocument, ProfileStoreError> structured_presentation_from_value(const json::Value& value);

// "blake3:" and the 64 lower-case hex digits of the BLAKE3 digest of the bytes.
std::string observed_hash(std::string_view bytes);

struct PresentationValid {
  StructuredPresentationDocument document;
  std::string observed_hash;
};
struct PresentationAbsent {};
struct PresentationInvalid {
  std::string reason;
};
using PresentationReadOutcome = std::variant<PresentationValid, PresentationAbsent, PresentationInvalid>;

Result<PresentationReadOutcome, ProfileStoreError> read_structured_presentation(const std::filesystem::path& bundle);

enum class StructuredPresentationState { Absent, Valid, Invalid };

struct LoadedStructuredPresentation {
  StructuredPresentationState state = StructuredPresentationState::Absent;
  StructuredPresentationDocument document;  // the default document unless valid
  std::optional<std::string> reason;        // for invalid
};

Result<LoadedStructuredPresentation, ProfileStoreError> load_structured_presentation_state(
    const std::filesystem::path& bundle);

}  // namespace quorex::folder_store::structured
