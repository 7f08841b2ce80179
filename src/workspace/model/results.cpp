#include "workspace/model/results.h"

namespace quorex::workspace {

namespace {

template <class W>
void unsigned_key(W& w, std::string_view key, std::uint64_t value) {
  w.key(key);
  w.integer(value);
}

template <class W>
void optional_def(W& w, std::string_view key, const std::optional<PropertyDef>& def) {
  w.key(key);
  if (def) {
    write_json(w, *def);
  } else {
    w.null();
  }
}

template <class W>
void write_cell_value(W& w, const WorkspaceCellValue& cell) {
  w.begin_object();
  writing::text(w, "fileId", cell.fileId);
  writing::text(w, "filePath", cell.filePath);
  writing::text(w, "propertyId", cell.propertyId);
  w.key("value");
  if (cell.value) {
    write_json(w, *cell.value);
  } else {
    w.null();
  }
  w.end_object();
}

std::string_view operation_name(CellOperation operation) {
  switch (operation) {
    case CellOperation::Set: return "set";
    case CellOperation::Clear: return "clear";
    case CellOperation::Pending: return "pending";
  }
  return "set";
}

}  // namespace

template <class W>
void write_json(W& w, const WorkspaceCellDelta& d) {
  w.begin_object();
  writing::text(w, "workspaceId", d.workspaceId);
  writing::text(w, "workspacePath", d.workspacePath);
  writing::text(w, "fileId", d.fileId);
  writing::text(w, "filePath", d.filePath);
  writing::text(w, "propertyId", d.propertyId);
  writing::text(w, "operation", operation_name(d.operation));
  w.key("value");
  if (d.value) {
    write_json(w, *d.value);
  } else {
    w.null();
  }
  unsigned_key(w, "mutationVersion", d.mutationVersion);
  w.end_object();
}

template <class W>
void write_json(W& w, const WorkspaceMutationResult& r) {
  w.begin_object();
  w.key("cell");
  write_json(w, r.cell);
  w.key("dependentDeltas");
  writing::list(w, r.dependentDeltas);
  w.end_object();
}

template <class W>
void write_json(W& w, const WorkspaceBatchMutationResult& r) {
  w.begin_object();
  w.key("cells");
  writing::list(w, r.cells);
  w.key("dependentDeltas");
  writing::list(w, r.dependentDeltas);
  w.end_object();
}

template <class W>
void write_json(W& w, const WorkspaceCellResponse& r) {
  w.begin_object();
  unsigned_key(w, "version", r.version);
  writing::text(w, "workspaceId", r.workspaceId);
  unsigned_key(w, "requestRevision", r.requestRevision);
  unsigned_key(w, "schemaRevision", r.schemaRevision);
  unsigned_key(w, "catalogRevision", r.catalogRevision);
  w.key("cells");
  w.begin_array();
  for (const auto& cell : r.cells) write_cell_value(w, cell);
  w.end_array();
  w.end_object();
}

template <class W>
void write_json(W& w, const WorkspaceDescriptor& d) {
  w.begin_object();
  writing::text(w, "workspaceId", d.workspaceId);
  writing::text(w, "rootPath", d.rootPath);
  writing::text(w, "storageMode", d.storageMode);
  writing::text(w, "storageRoot", d.storageRoot);
  w.end_object();
}

template <class W>
void write_json(W& w, const WorkspaceFile& f) {
  w.begin_object();
  writing::text(w, "id", f.id);
  writing::text(w, "path", f.path);
  writing::text(w, "filename", f.filename);
  writing::optional_text(w, "contentHash", f.contentHash);
  writing::optional_integer(w, "fileSize", f.fileSize);
  writing::optional_integer(w, "modifiedAt", f.modifiedAt);
  w.key("createdAt");
  w.integer(f.createdAt);
  writing::text(w, "status", f.status);
  w.key("isDir");
  w.boolean(f.isDir);
  w.key("isChildWorkspace");
  w.boolean(f.isChildWorkspace);
  w.end_object();
}

template <class W>
void write_file_identity(W& w, const WorkspaceFile& f) {
  w.begin_object();
  writing::text(w, "id", f.id);
  writing::text(w, "path", f.path);
  writing::text(w, "filename", f.filename);
  writing::text(w, "status", f.status);
  w.key("isDir");
  w.boolean(f.isDir);
  w.key("isChildWorkspace");
  w.boolean(f.isChildWorkspace);
  w.end_object();
}

template <class W>
void write_json(W& w, const WorkspaceRevisions& r) {
  w.begin_object();
  unsigned_key(w, "snapshot", r.snapshot);
  unsigned_key(w, "schema", r.schema);
  unsigned_key(w, "properties", r.properties);
  unsigned_key(w, "catalog", r.catalog);
  unsigned_key(w, "notes", r.notes);
  w.end_object();
}

template <class W>
void write_json(W& w, const WorkspaceOpenSnapshot& s) {
  w.begin_object();
  unsigned_key(w, "version", s.version);
  w.key("descriptor");
  write_json(w, s.descriptor);
  writing::text(w, "storageMode", s.storageMode);
  w.key("schema");
  write_json(w, s.schema);
  w.key("properties");
  writing::list(w, s.properties);
  w.key("files");
  w.begin_array();
  for (const auto& file : s.files) write_file_identity(w, file);
  w.end_array();
  w.key("notedFileIds");
  writing::texts(w, s.notedFileIds);
  w.key("revisions");
  write_json(w, s.revisions);
  if (s.values) {
    w.key("values");
    w.begin_array();
    for (const auto& column : *s.values) {
      w.begin_object();
      writing::text(w, "propertyId", column.propertyId);
      w.key("cells");
      w.begin_array();
      for (const auto& value : column.cells) {
        if (value) write_json(w, *value);
        else w.null();
      }
      w.end_array();
      w.end_object();
    }
    w.end_array();
  }
  w.end_object();
}

template <class W>
void write_json(W& w, const Backlink& b) {
  w.begin_object();
  writing::text(w, "sourceCollection", b.sourceCollection);
  writing::text(w, "sourceFileId", b.sourceFileId);
  writing::text(w, "sourceFilePath", b.sourceFilePath);
  writing::text(w, "sourceFilename", b.sourceFilename);
  writing::text(w, "propertyId", b.propertyId);
  writing::text(w, "propertyName", b.propertyName);
  w.end_object();
}

template <class W>
void write_json(W& w, const RelationPropertyCreateResult& r) {
  w.begin_object();
  w.key("property");
  write_json(w, r.property);
  optional_def(w, "counterpart", r.counterpart);
  w.key("counterpartWorkspaceId");
  if (r.counterpartWorkspaceId) {
    w.string(*r.counterpartWorkspaceId);
  } else {
    w.null();
  }
  w.end_object();
}

template <class W>
void write_json(W& w, const RelationPairLifecycleResult& r) {
  w.begin_object();
  optional_def(w, "property", r.property);
  optional_def(w, "counterpart", r.counterpart);
  w.key("affectedWorkspaceIds");
  writing::texts(w, r.affectedWorkspaceIds);
  w.end_object();
}

std::string encode_property_value_changes_reply(const std::vector<WorkspaceCellDelta>& deltas) {
  json::Writer w;
  writing::list(w, deltas);
  return std::move(w).take();
}

QX_WORKSPACE_WRITERS(const WorkspaceCellDelta&)
QX_WORKSPACE_WRITERS(const WorkspaceMutationResult&)
QX_WORKSPACE_WRITERS(const WorkspaceBatchMutationResult&)
QX_WORKSPACE_WRITERS(const WorkspaceCellResponse&)
QX_WORKSPACE_WRITERS(const WorkspaceDescriptor&)
QX_WORKSPACE_WRITERS(const WorkspaceFile&)
QX_WORKSPACE_WRITERS(const WorkspaceRevisions&)
QX_WORKSPACE_WRITERS(const WorkspaceOpenSnapshot&)
QX_WORKSPACE_WRITERS(const Backlink&)
QX_WORKSPACE_WRITERS(const RelationPropertyCreateResult&)
QX_WORKSPACE_WRITERS(const RelationPairLifecycleResult&)
template void write_file_identity(json::Writer&, const WorkspaceFile&);
template void write_file_identity(json::TreeWriter&, const WorkspaceFile&);

}  // namespace quorex::workspace
