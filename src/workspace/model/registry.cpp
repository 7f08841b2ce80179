/*
 * Turns the registry's records into JSON and reads the stored folder presentation document back. A
 * write_json template per record fixes its keys and their order, and larger records call the
 * write_json of the records they hold. The serialize and encode functions start these writers,
 * some appending one value to the caller's writer and others returning a whole text. The reader
 * parses a document into a tree, picks out the members it knows and keeps the rest in `unknown`,
 * so that a later encode can put them back.
 */
#include "workspace/model/registry.h"

namespace quorex::workspace {

namespace {

// The key is written even when there is no value, so a reader sees null rather than a missing key.
// A present but empty text stays "" and is distinct from null.
template <class W>
void optional_text_or_null(W& w, std::string_view key, const std::optional<std::string>& value) {
  w.key(key);
  if (value) {
    w.string(*value);
  } else {
    w.null();
  }
}

template <class W>
void unsigned_key(W& w, std::string_view key, std::uint64_t value) {
  w.key(key);
  w.integer(value);
}

// Writes into an object the caller has already begun, after its known members. Keys are not
// compared with those already written, so `members` must hold none of them; the reader below
// ensures this by leaving the known keys out.
template <class W>
void kept(W& w, const KeptMembers& members) {
  for (const auto& [key, value] : members) {
    w.key(key);
    w.raw(value);
  }
}

// An absent key is an error naming that key; a present one gets whatever verdict the reader of T
// gives.
template <class T>
Result<T, json::ReadError> member(const json::Value::object_t& object, std::string_view key) {
  auto it = object.find(std::string(key));
  if (it == object.end()) return fail(json::missing_field(key));
  return json::from_value<T>(it->second);
}

// An absent key takes `fallback`; a null or a value of another type is refused.
template <class T>
Result<T, json::ReadError> member_or(const json::Value::object_t& object, std::string_view key, T fallback) {
  auto it = object.find(std::string(key));
  if (it == object.end()) return fallback;
  return json::from_value<T>(it->second);
}

}  // namespace

template <class W>
void write_json(W& w, const WorkspaceNavContext& c) {
  w.begin_object();
  writing::text(w, "workspaceRoot", c.workspaceRoot);
  w.end_object();
}

template <class W>
void write_json(W& w, const WorkspaceFolderSummary& s) {
  w.begin_object();
  writing::text(w, "workspaceId", s.workspaceId);
  writing::text(w, "rootPath", s.rootPath);
  writing::text(w, "storageMode", s.storageMode);
  writing::text(w, "status", s.status);
  w.key("developerHidden");
  w.boolean(s.developerHidden);
  writing::text(w, "name", s.name);
  optional_text_or_null(w, "icon", s.icon);
  w.key("iconColor");
  if (s.iconColor) {
    write_json(w, *s.iconColor);
  } else {
    w.null();
  }
  w.end_object();
}

// The profile's label and revision may be absent, while the capsule's label, revision and origin
// are plain fields that have a value in every conflict.
template <class W>
void write_json(W& w, const TagCapsuleConflict& c) {
  w.begin_object();
  writing::text(w, "tagId", c.tagId);
  writing::text(w, "kind", c.kind);
  optional_text_or_null(w, "profileLabel", c.profileLabel);
  writing::text(w, "capsuleLabel", c.capsuleLabel);
  optional_text_or_null(w, "capsuleIcon", c.capsuleIcon);
  // The colour goes out as a JSON string holding JSON text, not as a nested object, so the
  // receiver has to parse it a second time.
  optional_text_or_null(w, "capsuleColorJson", c.capsuleColorJson);
  writing::optional_integer(w, "profileDefinitionRevision", c.profileDefinitionRevision);
  w.key("capsuleDefinitionRevision");
  w.integer(c.capsuleDefinitionRevision);
  writing::text(w, "capsuleOriginProfileId", c.capsuleOriginProfileId);
  w.end_object();
}

template <class W>
void write_json(W& w, const OpenWorkspaceAsCopyResult& r) {
  w.begin_object();
  writing::text(w, "workspaceId", r.workspaceId);
  writing::text(w, "rootPath", r.rootPath);
  writing::text(w, "storageRoot", r.storageRoot);
  w.key("tagCapsuleConflicts");
  writing::list(w, r.tagCapsuleConflicts);
  w.end_object();
}

template <class W>
void write_json(W& w, const WorkspaceCleanupFailure& f) {
  w.begin_object();
  writing::text(w, "workspaceId", f.workspaceId);
  writing::text(w, "rootPath", f.rootPath);
  writing::text(w, "error", f.error);
  w.end_object();
}

template <class W>
void write_json(W& w, const WorkspaceCleanupResult& r) {
  w.begin_object();
  unsigned_key(w, "removedCount", r.removedCount);
  unsigned_key(w, "trashedBundleCount", r.trashedBundleCount);
  unsigned_key(w, "registryOnlyCount", r.registryOnlyCount);
  w.key("failures");
  // serialize_workspace_cleanup_failure takes a json::Writer and nothing else, so this branch must
  // be chosen at compile time; another writer type would not compile here and takes the list
  // helper instead. Both give an array, empty when nothing failed.
  if constexpr (std::same_as<W, json::Writer>) {
    w.begin_array();
    for (const auto& failure : r.failures) serialize_workspace_cleanup_failure(w, failure);
    w.end_array();
  } else {
    writing::list(w, r.failures);
  }
  w.end_object();
}

template <class W>
void write_json(W& w, const WorkspaceCleanupPreview& p) {
  w.begin_object();
  unsigned_key(w, "candidateCount", p.candidateCount);
  unsigned_key(w, "trashBundleCount", p.trashBundleCount);
  unsigned_key(w, "registryOnlyCount", p.registryOnlyCount);
  w.end_object();
}

template <class W>
void write_json(W& w, const ReconcileResult& r) {
  w.begin_object();
  unsigned_key(w, "active", r.active);
  unsigned_key(w, "indexed", r.indexed);
  unsigned_key(w, "missing", r.missing);
  unsigned_key(w, "recovered", r.recovered);
  w.end_object();
}

template <class W>
void write_json(W& w, const WorkspaceCatalogReconciledPayload& p) {
  w.begin_object();
  writing::text(w, "workspaceId", p.workspaceId);
  writing::text(w, "rootPath", p.rootPath);
  unsigned_key(w, "catalogRevision", p.catalogRevision);
  w.key("result");
  write_json(w, p.result);
  w.end_object();
}

template <class W>
void write_json(W& w, const FolderHeaderPresentation& h) {
  w.begin_object();
  w.key("fileHidden");
  w.boolean(h.fileHidden);
  w.key("pageHidden");
  w.boolean(h.pageHidden);
  kept(w, h.unknown);
  w.end_object();
}

// The header is written even if the document that was read had none. Reading
// {"documentVersion":1,"presentationRevision":4,"x":2} and encoding it gives both numbers, then a
// folderHeader with two false flags, then "x":2.
template <class W>
void write_json(W& w, const FolderPresentationDocument& d) {
  w.begin_object();
  unsigned_key(w, "documentVersion", d.documentVersion);
  unsigned_key(w, "presentationRevision", d.presentationRevision);
  w.key("folderHeader");
  write_json(w, d.folderHeader);
  kept(w, d.unknown);
  w.end_object();
}

template <class W>
void write_json(W& w, const NetworkBookmark& b) {
  w.begin_object();
  writing::text(w, "id", b.id);
  writing::text(w, "host", b.host);
  writing::text(w, "share", b.share);
  writing::optional_integer(w, "port", b.port);
  writing::text(w, "label", b.label);
  writing::text(w, "canonicalUrl", b.canonicalUrl);
  w.end_object();
}

template <class W>
void write_json(W& w, const FileBrief& b) {
  w.begin_object();
  writing::text(w, "id", b.id);
  writing::text(w, "path", b.path);
  writing::text(w, "filename", b.filename);
  w.key("isDir");
  w.boolean(b.isDir);
  w.end_object();
}

// WorkspaceLocation is an alias of WorkspaceDescriptor, so a change to that type's write_json
// changes this reply too.
void serialize_workspace_location(json::Writer& w, const WorkspaceLocation& location) { write_json(w, location); }

std::string workspace_location_to_json(const WorkspaceLocation& location) {
  json::Writer w;
  serialize_workspace_location(w, location);
  return std::move(w).take();
}

void serialize_workspace_root_result(json::Writer& w, const std::optional<WorkspaceNavContext>& context) {
  if (context) {
    write_json(w, *context);
  } else {
    w.null();
  }
}

void serialize_workspace_registry_entry(json::Writer& w, const WorkspaceFolderSummary& summary) {
  write_json(w, summary);
}

std::string serialize_open_as_copy_result(const OpenWorkspaceAsCopyResult& result) {
  json::Writer w;
  write_json(w, result);
  return std::move(w).take();
}

std::string serialize_missing_workspace_cleanup_result(const WorkspaceCleanupResult& result) {
  json::Writer w;
  write_json(w, result);
  return std::move(w).take();
}

void serialize_workspace_cleanup_failure(json::Writer& w, const WorkspaceCleanupFailure& failure) {
  write_json(w, failure);
}

std::string encode_catalog_reconciled_payload(const WorkspaceCatalogReconciledPayload& payload) {
  return to_json_text(payload);
}

std::string encode_folder_presentation_document(const FolderPresentationDocument& document) {
  return to_json_text(document);
}

// Parse and shape errors both come back as display text. The first failure ends the read, so no
// partly filled document is returned.
Result<FolderPresentationDocument> read_folder_presentation_document(std::string_view text) {
  // The lambda gives QX_TRY a scope whose error type is ReadError; its early returns leave the
  // lambda, not the outer function, and the error is turned into text in one place below.
  auto read = [&]() -> Result<FolderPresentationDocument, json::ReadError> {
    json::Value tree = QX_TRY(json::parse(text));
    if (!tree.is_object()) return fail(json::invalid_type(json::describe_found(tree), "struct FolderPresentationDocument"));
    // `top` refers into `tree`, which dies with the lambda, so whatever `d` keeps must be a copy.
    const auto& top = tree.get_ref<const json::Value::object_t&>();
    FolderPresentationDocument d;
    // The version is carried through as read, so a document is written back with the number it
    // came with.
    d.documentVersion = QX_TRY(member<std::uint32_t>(top, "documentVersion"));
    d.presentationRevision = QX_TRY(member<std::uint64_t>(top, "presentationRevision"));
    // An absent header has both flags false.
    if (auto header = top.find("folderHeader"); header != top.end()) {
      // Only an absent header takes the defaults. A null header is present but not an object, so
      // it is refused.
      if (!header->second.is_object()) {
        return fail(json::invalid_type(json::describe_found(header->second), "struct FolderHeaderPresentation"));
      }
      const auto& h = header->second.get_ref<const json::Value::object_t&>();
      d.folderHeader.fileHidden = QX_TRY(member_or<bool>(h, "fileHidden", false));
      d.folderHeader.pageHidden = QX_TRY(member_or<bool>(h, "pageHidden", false));
      for (const auto& [key, value] : h) {
        // These names must match the flags read above and written by the header's write_json. A
        // flag missing from this test would also land in `unknown` and be written twice.
        if (key != "fileHidden" && key != "pageHidden") d.folderHeader.unknown.emplace(key, value);
      }
    }
    for (const auto& [key, value] : top) {
      // The same rule holds at the top level: a new known member needs its read, its place in
      // write_json and its name here.
      if (key != "documentVersion" && key != "presentationRevision" && key != "folderHeader") {
        d.unknown.emplace(key, value);
      }
    }
    return d;
  }();
  if (!read) return fail(read.error().display());
  return std::move(*read);
}

// The write_json bodies are in this unit alone, so other units depend on the instantiations made
// here, after the definitions. A record without one compiles elsewhere against the header's
// declaration but fails at link time.
QX_WORKSPACE_WRITERS(const WorkspaceNavContext&)
QX_WORKSPACE_WRITERS(const WorkspaceFolderSummary&)
QX_WORKSPACE_WRITERS(const TagCapsuleConflict&)
QX_WORKSPACE_WRITERS(const OpenWorkspaceAsCopyResult&)
QX_WORKSPACE_WRITERS(const WorkspaceCleanupFailure&)
QX_WORKSPACE_WRITERS(const WorkspaceCleanupResult&)
QX_WORKSPACE_WRITERS(const WorkspaceCleanupPreview&)
QX_WORKSPACE_WRITERS(const ReconcileResult&)
QX_WORKSPACE_WRITERS(const WorkspaceCatalogReconciledPayload&)
QX_WORKSPACE_WRITERS(const FolderHeaderPresentation&)
QX_WORKSPACE_WRITERS(const FolderPresentationDocument&)
QX_WORKSPACE_WRITERS(const NetworkBookmark&)
QX_WORKSPACE_WRITERS(const FileBrief&)

}  // namespace quorex::workspace
