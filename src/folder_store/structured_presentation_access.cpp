#include "folder_store/structured_presentation_access.h"

#include "core/unicode.h"
#include "folder_store/bundle_preverification.h"
#include "folder_store/folder_registry.h"
#include "folder_store/structured/presentation_document.h"
#include "folder_store/structured/presentation_write.h"

namespace quorex::folder_store {

ProfileResult<StructuredFolderPresentation> inspect_structured_folder(const FolderStore& store,
                                                                      std::string_view path) {
  preverify_folder_bundle(store, path);
  return with_profile_store(store,
                            [&](ProfileStore& profile) { return read_structured_folder_presentation(profile, path); });
}

ProfileResult<void> commit_structured_presentation(const FolderStore& store, std::string_view path,
                                                   std::uint64_t expected_revision, const json::Value& document,
                                                   std::uint64_t now_ms) {
  preverify_folder_bundle(store, path);
  return with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<void> {
    ResolvedFolderPath resolved = QX_TRY(resolve_folder_path(path));
    FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(profile.connection, resolved.normalized_path));
    if (lookup.kind != FolderBindingKind::Structured) {
      return tl::unexpected(ProfileStoreError::invalid("Not a Structured Folder"));
    }
    auto opened =
        QX_TRY(open_bound_structured_folder(profile.home_path, resolved.normalized_path, *lookup.structured));
    auto decoded = QX_TRY(structured::structured_presentation_from_value(document));
    auto written =
        structured::write_structured_presentation(opened.bundle, expected_revision, std::move(decoded), now_ms);
    if (!written) return tl::unexpected(to_profile_store_error(std::move(written).error()));
    return {};
  });
}

ProfileResult<std::optional<std::string>> read_structured_display_name(const FolderStore& store,
                                                                       std::string_view path) {
  return with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<std::optional<std::string>> {
    ResolvedFolderPath resolved = QX_TRY(resolve_folder_path(path));
    FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(profile.connection, resolved.normalized_path));
    if (lookup.kind != FolderBindingKind::Structured) return std::optional<std::string>{};
    auto root = QX_TRY(structured_bundle_root(profile.home_path, resolved.normalized_path, *lookup.structured));
    auto loaded = QX_TRY(structured::load_structured_presentation_state(root));
    if (loaded.state == structured::StructuredPresentationState::Invalid) {
      return tl::unexpected(
          ProfileStoreError::invalid(loaded.reason.value_or("Structured Folder presentation is isolated-invalid")));
    }
    std::optional<std::string>& name = loaded.document.folderDisplay.name;
    if (!name || trim_unicode_space(*name).empty()) return std::optional<std::string>{};
    return std::move(name);
  });
}

}  // namespace quorex::folder_store
