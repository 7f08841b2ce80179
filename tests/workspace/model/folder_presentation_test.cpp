/*
 * Pins the exact JSON text written for folder snapshots, change sets and the commits that join the
 * two. Records are built by position, written out and compared as whole strings, so a changed key
 * order, a dropped null or a differently printed number fails the test. The UUID constants are
 * shared by the tests and are only read.
 */
#include "workspace/model/folder_presentation.h"

#include <gtest/gtest.h>

namespace quorex::workspace {
namespace {

const Uuid kFolder = parse_uuid("5d1f0a52-3c8e-4b7a-9f21-6a0c2e9b4d11").value();
// Given in upper case on purpose: the expected texts hold it in lower case, so the output must
// come from the parsed value and not from the input spelling.
const Uuid kGeneration = parse_uuid("E3B7C6A1-0F24-4D8E-A5B3-19C7D2F08E42").value();
const Uuid kOperation = parse_uuid("0f0e0d0c-0b0a-4908-8706-050403020100").value();

TEST(FolderPresentationJson, ASnapshotWithoutAFolderIdStartsWithNull) {
  EXPECT_EQ(to_json_text(FolderStoreSnapshot{std::nullopt, "/a/b", "~/b", 0, false, true}),
            R"({"folderId":null,"normalizedPath":"/a/b","displayPath":"~/b","presentationRevision":0,)"
            R"("fileHeaderHidden":false,"pageHeaderHidden":true})");
}

TEST(FolderPresentationJson, ACommitNestsItsSnapshotAndChangeSet) {
  // 18446744073709551615 is the largest unsigned 64-bit value. A detour through a double would
  // round it to 18446744073709551616.
  FolderStoreCommit commit{
      FolderStoreSnapshot{kFolder, "/a", "/a", 18446744073709551615u, true, false},
      FolderChangeSet{ChangeSetSource{FolderAuthority::Structured, kFolder, kGeneration}, 7, 1, kOperation,
                      {AffectedPresentation{kFolder}}}};
  EXPECT_EQ(to_json_text(commit),
            R"({"folder":{"folderId":"5d1f0a52-3c8e-4b7a-9f21-6a0c2e9b4d11","normalizedPath":"/a","displayPath":"/a",)"
            R"("presentationRevision":18446744073709551615,"fileHeaderHidden":true,"pageHeaderHidden":false},)"
            R"("changeSet":{"source":{"kind":"structured","id":"5d1f0a52-3c8e-4b7a-9f21-6a0c2e9b4d11",)"
            R"("generation":"e3b7c6a1-0f24-4d8e-a5b3-19c7d2f08e42"},"revision":7,"formatVersion":1,)"
            R"("operationId":"0f0e0d0c-0b0a-4908-8706-050403020100",)"
            R"("affected":[{"kind":"folder-presentation","folderId":"5d1f0a52-3c8e-4b7a-9f21-6a0c2e9b4d11"}]}})");
}

TEST(FolderPresentationJson, AChangeSetWithoutOperationOrAffectedWritesNullAndAnEmptyArray) {
  json::Writer w;
  write_change_set(w, FolderChangeSet{ChangeSetSource{FolderAuthority::Profile, kOperation, kGeneration}, 3, 1,
                                      std::nullopt, {}});
  // take() is called on an rvalue, so the writer is finished with here.
  EXPECT_EQ(std::move(w).take(),
            R"({"source":{"kind":"profile","id":"0f0e0d0c-0b0a-4908-8706-050403020100",)"
            R"("generation":"e3b7c6a1-0f24-4d8e-a5b3-19c7d2f08e42"},"revision":3,"formatVersion":1,)"
            R"("operationId":null,"affected":[]})");
}

}  // namespace
}  // namespace quorex::workspace
