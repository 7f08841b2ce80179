/*
 * Reads and commits a Structured Folder's presentation as a JSON value. Both functions run
 * preverify_folder_bundle first and then do all their work in one with_profile_store call, so
 * lookup, open and write see the same profile.
 */
#include "folder_store/structured_presentation_access.h"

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
    // Stricter than reading: a bundle merely found at ".quorex" can be inspected, but only one
    // with a binding is written.
    if (lookup.kind != FolderBindingKind::Structured) {
      return tl::unexpected(ProfileStoreError::invalid("Not a Structured Folder"));
    }
    auto opened =
        QX_TRY(open_bound_structured_folder(profile.home_path, resolved.normalized_path, *lookup.structured));
    // Decoded before the write, so a malformed document never reaches
    // write_structured_presentation.
    auto decoded = QX_TRY(structured::structured_presentation_from_value(document));
    // The expected revision is handed down, not compared here, so a conflict comes back as an
    // error of the write.
    auto written =
        structured::write_structured_presentation(opened.bundle, expected_revision, std::move(decoded), now_ms);
    if (!written) return tl::unexpected(to_profile_store_error(std::move(written).error()));
    return {};
  });
}

}  // namespace quorex::folder_store
