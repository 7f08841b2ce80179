#pragma once

// The folder header's records: a folder's presentation state and the commit that changed it,
// with the change set the commit produced. All are written with every key, in a fixed order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/uuid.h"
#include "json/json.h"
#include "workspace/model/writing.h"

namespace quorex::workspace {

struct FolderStoreSnapshot {
  std::optional<Uuid> folderId;
  std::string normalizedPath;
  std::string displayPath;
  std::uint64_t presentationRevision = 0;
  bool fileHeaderHidden = false;
  bool pageHeaderHidden = false;
};

// The store whose commit produced a change: profile.db or a bundle's metadata.db.
enum class FolderAuthority { Profile, Structured };

struct ChangeSetSource {
  FolderAuthority kind = FolderAuthority::Profile;
  Uuid id;  // the profile id, or the bundle's Folder ID
  Uuid generation;
};

// Always of the kind "folder-presentation".
struct AffectedPresentation {
  Uuid folderId;
};

struct FolderChangeSet {
  ChangeSetSource source;
  std::uint64_t revision = 0;
  std::uint32_t formatVersion = 1;
  std::optional<Uuid> operationId;
  std::vector<AffectedPresentation> affected;
};

struct FolderStoreCommit {
  FolderStoreSnapshot folder;
  FolderChangeSet changeSet;
};

template <class W>
void write_folder_store_snapshot(W& w, const FolderStoreSnapshot& snapshot);
template <class W>
void write_change_set_source(W& w, const ChangeSetSource& source);
template <class W>
void write_affected_entry(W& w, const AffectedPresentation& entry);
// The "affected" member: key and array, the empty array included.
template <class W>
void write_affected_list(W& w, const std::vector<AffectedPresentation>& entries);
template <class W>
void write_change_set(W& w, const FolderChangeSet& change_set);
template <class W>
void write_folder_store_commit(W& w, const FolderStoreCommit& commit);

// The same writers under the name the record layer looks up.
template <class W>
void write_json(W& w, const FolderStoreSnapshot& snapshot) {
  write_folder_store_snapshot(w, snapshot);
}
template <class W>
void write_json(W& w, const FolderStoreCommit& commit) {
  write_folder_store_commit(w, commit);
}

}  // namespace quorex::workspace

QX_WORKSPACE_WRITE(quorex::workspace::FolderStoreSnapshot)
QX_WORKSPACE_WRITE(quorex::workspace::FolderStoreCommit)
