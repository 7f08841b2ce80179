/*
 * Ties each note to a digest of its text, so that a save can go ahead only while the digest the
 * caller holds still matches the stored note. The checked save takes the current revision from the
 * snapshot read, then hands over to the plain write, which resolves the path to a member id and
 * commits a single mutation. Nothing is kept between calls: connection and descriptor are passed
 * in each time.
 */
#include "folder_store/workspace_access/note_access.h"

#include <filesystem>
#include <utility>

#include "core/blake3_hash.h"
#include "core/utf8.h"
#include "core/uuid.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/workspace_data/member_registration.h"
#include "folder_store/workspace_data/value_reads.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;

namespace {

// Holds its own copy of the storage root, so it does not refer back to the descriptor once built.
class DescriptorBundle final : public structured::WorkspaceBundleHandle {
 public:
  explicit DescriptorBundle(const WorkspaceDescriptor& descriptor) : root_(descriptor.storageRoot) {}
  fs::path bundle_root() const override { return root_; }

 private:
  fs::path root_;
};

}  // namespace

std::string note_content_revision(std::string_view text) { return blake3_hex(text); }

Result<FileNoteSnapshot> read_file_note_snapshot(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                 std::string_view file_path) {
  auto note = QX_TRY(workspace::read_file_note(db, descriptor, fs::path(file_path)));
  return workspace::file_note_read_result(note);
}

Result<FileNoteSaveOutcome> save_file_note_checked(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                   std::string_view file_path, std::string_view content,
                                                   std::string_view expected_revision, bool force) {
  // Forcing skips the read, and `expected_revision` is then ignored. Otherwise, if the editor
  // loaded "a" and the note now reads "b", the digests differ and the caller gets the digest of
  // "b" with nothing written.
  if (!force) {
    FileNoteSnapshot current = QX_TRY(read_file_note_snapshot(db, descriptor, file_path));
    if (current.revision != expected_revision) {
      return FileNoteSaveOutcome{FileNoteSaveOutcome::Status::Conflict, std::move(current.revision)};
    }
  }
  QX_TRY_VOID(write_file_note(db, descriptor, file_path, content));
  // Hashing the text just written gives the caller its `expected_revision` for the next save
  // without a second read.
  return FileNoteSaveOutcome{FileNoteSaveOutcome::Status::Saved, note_content_revision(content)};
}

Status write_file_note(sqlite::Database& db, const WorkspaceDescriptor& descriptor, std::string_view file_path,
                       std::string_view content) {
  const fs::path path(file_path);
  const std::string name = path.filename().native();
  // "docs/" has an empty last component and "docs/.." ends in "..", so both are refused before any
  // lookup or registration.
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return fail("Invalid file path");
  auto member_text = QX_TRY(workspace::find_active_member_id(db, descriptor, file_path));
  Uuid member;
  if (member_text) {
    auto parsed = parse_uuid(*member_text);
    if (!parsed) return fail("Invalid member ID " + *member_text + ": " + parsed.error());
    member = *parsed;
  } else {
    member = QX_TRY(workspace::ensure_workspace_member(db, descriptor, path, name));
  }
  // An absent value, not an empty string, is what asks the mutation to remove the note.
  std::optional<std::string> text;
  if (!content.empty()) text = std::string(content);
  QX_TRY(structured::commit_structured_mutation_for_handle(
      db, DescriptorBundle(descriptor), structured::mutation::WriteMemberNote{member, std::move(text)}));
  return {};
}

}  // namespace quorex::folder_store
