#include "folder_store/workspace_access/note_writers.h"

#include <filesystem>
#include <utility>

#include "core/blake3_hash.h"
#include "core/utf8.h"
#include "core/uuid.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "workspace/services/file_notes.h"
#include "workspace/services/value_reads.h"
#include "workspace/services/value_writes.h"

namespace quorex::folder_store {

namespace structured = folder_store::structured;

namespace {

class DescriptorBundle final : public structured::WorkspaceBundleHandle {
 public:
  explicit DescriptorBundle(const WorkspaceDescriptor& descriptor) : root_(descriptor.storageRoot) {}
  std::filesystem::path bundle_root() const override { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace

std::string note_content_revision(std::string_view text) { return blake3_hex(text); }

Status set_member_note(sqlite::Database& db, const WorkspaceDescriptor& descriptor, std::string_view file_path,
                       const std::string& text) {
  std::string name = std::filesystem::path(file_path).filename().native();
  if (name.empty() || !is_valid_utf8(name)) return fail("Invalid file path");
  auto member_text = QX_TRY(workspace::find_active_member_id(db, descriptor, file_path));
  if (!member_text) member_text = QX_TRY(workspace::ensure_member_id_for_path(db, descriptor, file_path, name));
  auto member = parse_uuid(*member_text);
  if (!member) return fail("Invalid member ID " + *member_text + ": " + member.error());
  std::optional<std::string> content;
  if (!text.empty()) content = text;
  QX_TRY_VOID(structured::commit_structured_mutation_for_handle(
      db, DescriptorBundle(descriptor), structured::mutation::WriteMemberNote{*member, std::move(content)}));
  return {};
}

Result<FileNoteAutosaveResult> autosave_member_note(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                    std::string_view file_path, const std::string& text,
                                                    std::string_view expected_revision, bool force) {
  if (!force) {
    auto note = QX_TRY(workspace::read_file_note(db, descriptor, std::filesystem::path(file_path)));
    std::string current = note_content_revision(note.value_or(std::string()));
    if (current != expected_revision) return FileNoteAutosaveResult{NoteAutosaveStatus::Conflict, {}, current};
  }
  QX_TRY_VOID(set_member_note(db, descriptor, file_path, text));
  return FileNoteAutosaveResult{NoteAutosaveStatus::Saved, note_content_revision(text), {}};
}

Status set_file_note_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                            std::string_view file_path, const std::string& text) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return set_member_note(db, descriptor, file_path, text);
  });
}

Result<FileNoteAutosaveResult> autosave_file_note_writer(WorkspaceAccess& access, std::string_view path,
                                                         WorkspaceChangeKind kind, std::string_view file_path,
                                                         const std::string& text, std::string_view expected_revision,
                                                         bool force) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return autosave_member_note(db, descriptor, file_path, text, expected_revision, force);
  });
}

}  // namespace quorex::folder_store
