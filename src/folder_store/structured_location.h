#pragma once

// From a folder path to its Structured Folder bundle: the bundle root of a binding, opening a
// bound bundle and proving it is the one the binding names, and locating the bundle of any
// path, registered or not. The callers hold the Folder Store lock.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/uuid.h"
#include "folder_store/folder_store.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "json/json.h"
#include "workspace/model/registry.h"

namespace quorex::folder_store {

struct StructuredBinding {
  Uuid folder_id{};
  std::string authority_kind;  // "structured-local" or "structured-portable"
  std::string bundle_locator;
  Uuid bundle_generation{};
  std::string display_path;
  bool is_local() const { return authority_kind == "structured-local"; }
};

// A folder whose presentation the profile keeps, with its stored presentation row if any.
struct ProfileConfiguredBinding {
  Uuid folder_id{};
  std::int64_t entity_revision = 0;
  std::string display_path;
  std::optional<std::int64_t> presentation_revision;
  std::optional<std::string> presentation_json;  // as stored, not read
};

enum class FolderBindingKind { NotRegistered, ProfileConfigured, Structured };

struct FolderBindingLookup {
  FolderBindingKind kind = FolderBindingKind::NotRegistered;
  std::optional<StructuredBinding> structured;
  std::optional<ProfileConfiguredBinding> profile_configured;
};

// The active folder whose current location is `normalized_path`.
ProfileResult<FolderBindingLookup> lookup_folder_binding(sqlite::Database& db, std::string_view normalized_path);

// Portable: the folder's ".quorex". Local: an absolute locator as it stands; a relative one
// must be "workspaces/" and the binding's Folder ID and lies under the home folder.
ProfileResult<std::filesystem::path> structured_bundle_root(const std::filesystem::path& home,
                                                            std::string_view folder_path,
                                                            const StructuredBinding& binding);

ProfileResult<structured::OpenedStructuredFolder> open_bound_structured_folder(const std::filesystem::path& home,
                                                                              std::string_view folder_path,
                                                                              const StructuredBinding& binding);

// The binding's bundle root, opened and checked unless it passed the checks before and neither
// its files nor its commit revision have changed since (the shared table of verified bundles).
ProfileResult<std::filesystem::path> checked_bundle_root(ProfileStore& profile, const std::string& root_path,
                                                         const StructuredBinding& binding);

struct StructuredFolderLocation {
  std::filesystem::path bundle_root;
  Uuid folder_id{};  // from metadata.db
  bool is_local = false;
};

struct RegisteredStructuredFolder {
  std::string normalized_path;
  std::filesystem::path bundle_root;
  Uuid folder_id{};  // from the binding
  bool is_local = false;
};

ProfileResult<std::optional<RegisteredStructuredFolder>> resolve_registered_structured_folder(ProfileStore& profile,
                                                                                              std::string_view path);

// None for a trash path, a profile-configured folder, or an unregistered folder without a
// ".quorex" (which is never the local root itself); a ".quorex" that is no bundle is an error.
ProfileResult<std::optional<StructuredFolderLocation>> locate_structured_folder(ProfileStore& profile,
                                                                                std::string_view path);

struct StructuredFolderPresentation {
  Uuid folder_id{};
  std::uint64_t presentation_revision = 0;
  json::Value presentation;
};

ProfileResult<StructuredFolderPresentation> read_structured_folder_presentation(ProfileStore& profile,
                                                                                std::string_view path);

// Takes the bundle's tag capsules into the profile's global tags: a tag the profile has in any
// lifecycle is left as it is, any other is created. Answers the capsule conflicts.
ProfileResult<std::vector<workspace::TagCapsuleConflict>> adopt_bundle_tag_capsules(ProfileStore& profile,
                                                                                    sqlite::Database& bundle,
                                                                                    std::uint64_t now_ms);

// Before a bundle is bound: opens it, converts its legacy Tags, Rating and Calendar properties
// (reopening it when anything was converted) and adopts its tag capsules.
ProfileResult<std::vector<workspace::TagCapsuleConflict>> prepare_bundle_adoption(
    ProfileStore& profile, const std::filesystem::path& bundle_root, std::uint64_t now_ms);

}  // namespace quorex::folder_store
