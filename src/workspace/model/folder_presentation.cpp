/*
 * Turns a folder's presentation state, and the commit that changed it, into JSON calls on a writer
 * W. The commit writer nests the snapshot and the change set, and the change set in turn nests its
 * source and its affected list. The object writers open and close their own braces, so a caller
 * emits only the key before them. write_affected_list emits its own key as well, so it has to be
 * called inside an open object.
 */
#include "workspace/model/folder_presentation.h"

namespace quorex::workspace {

namespace {

template <class W>
void uuid_key(W& w, std::string_view key, const Uuid& id) {
  writing::text(w, key, id.to_string());
}

template <class W>
void optional_uuid_key(W& w, std::string_view key, const std::optional<Uuid>& id) {
  // The key goes out before the test, so an absent id appears as null instead of a missing member.
  w.key(key);
  if (id) {
    w.string(id->to_string());
  } else {
    w.null();
  }
}

}  // namespace

template <class W>
void write_folder_store_snapshot(W& w, const FolderStoreSnapshot& s) {
  w.begin_object();
  optional_uuid_key(w, "folderId", s.folderId);
  writing::text(w, "normalizedPath", s.normalizedPath);
  writing::text(w, "displayPath", s.displayPath);
  w.key("presentationRevision");
  w.integer(s.presentationRevision);
  w.key("fileHeaderHidden");
  w.boolean(s.fileHeaderHidden);
  w.key("pageHeaderHidden");
  w.boolean(s.pageHeaderHidden);
  w.end_object();
}

template <class W>
void write_change_set_source(W& w, const ChangeSetSource& s) {
  w.begin_object();
  // Every kind other than Profile takes the second name, so a new enumerator would be written as
  // "structured" until this line tells it apart.
  writing::text(w, "kind", s.kind == FolderAuthority::Profile ? "profile" : "structured");
  uuid_key(w, "id", s.id);
  uuid_key(w, "generation", s.generation);
  w.end_object();
}

template <class W>
void write_affected_entry(W& w, const AffectedPresentation& e) {
  w.begin_object();
  // A constant, since the record has no field for its kind.
  writing::text(w, "kind", "folder-presentation");
  uuid_key(w, "folderId", e.folderId);
  w.end_object();
}

template <class W>
void write_affected_list(W& w, const std::vector<AffectedPresentation>& entries) {
  w.key("affected");
  w.begin_array();
  for (const auto& entry : entries) write_affected_entry(w, entry);
  w.end_array();
}

template <class W>
void write_change_set(W& w, const FolderChangeSet& c) {
  w.begin_object();
  w.key("source");
  write_change_set_source(w, c.source);
  w.key("revision");
  w.integer(c.revision);
  w.key("formatVersion");
  w.integer(c.formatVersion);
  optional_uuid_key(w, "operationId", c.operationId);
  write_affected_list(w, c.affected);
  w.end_object();
}

template <class W>
void write_folder_store_commit(W& w, const FolderStoreCommit& c) {
  w.begin_object();
  w.key("folder");
  write_folder_store_snapshot(w, c.folder);
  w.key("changeSet");
  write_change_set(w, c.changeSet);
  w.end_object();
}

// The template bodies are visible in this file alone, so callers elsewhere link against these
// instantiations. A new writer function needs a line in the macro, and a new writer type needs its
// own use of it.
#define QX_FOLDER_PRESENTATION_WRITERS(W)                                                \
  template void write_folder_store_snapshot(W&, const FolderStoreSnapshot&);             \
  template void write_change_set_source(W&, const ChangeSetSource&);                     \
  template void write_affected_entry(W&, const AffectedPresentation&);                   \
  template void write_affected_list(W&, const std::vector<AffectedPresentation>&);       \
  template void write_change_set(W&, const FolderChangeSet&);                            \
  template void write_folder_store_commit(W&, const FolderStoreCommit&);

QX_FOLDER_PRESENTATION_WRITERS(json::Writer)
QX_FOLDER_PRESENTATION_WRITERS(json::TreeWriter)

}  // namespace quorex::workspace
