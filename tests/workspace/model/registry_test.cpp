/*
 * Pins the JSON of registry results, the reconcile report, the folder presentation document and a
 * few small records. Most tests build a record by position and compare its whole text, in which
 * empty optionals stay as null keys instead of being left out. The presentation document is also
 * read and encoded again, so members the reader does not know must survive the trip. Request
 * records are only read, with refusals matched word for word.
 */
#include <gtest/gtest.h>

#include "support.h"
#include "workspace/model/registry.h"

namespace quorex::workspace {
namespace {

using namespace testing;

// Runs a serializer that appends to a caller's writer and returns the finished text, so such
// functions can be compared like those that return a string. The writer is fresh for each call and
// is given up by take().
template <class T, class Serialize>
std::string appended(const T& value, Serialize serialize) {
  json::Writer w;
  serialize(w, value);
  return std::move(w).take();
}

TEST(RegistryResultsJson, EveryKeyAlwaysWrittenInOrder) {
  const WorkspaceLocation location{"w", "/r", "local", "/home/.quorex/w"};
  const std::string location_text =
      R"({"workspaceId":"w","rootPath":"/r","storageMode":"local","storageRoot":"/home/.quorex/w"})";
  // Three routes to the same record, a string function, an appending serializer and the generic
  // writer, must agree to the byte.
  EXPECT_EQ(workspace_location_to_json(location), location_text);
  EXPECT_EQ(appended(location, serialize_workspace_location), location_text);
  EXPECT_EQ(to_json_text(location), location_text) << "the open snapshot's descriptor";
  // Without a context the result is a bare `null`, not an object holding a null.
  EXPECT_EQ(appended(std::optional<WorkspaceNavContext>(), serialize_workspace_root_result), "null");
  EXPECT_EQ(appended(std::optional<WorkspaceNavContext>(WorkspaceNavContext{"/r"}), serialize_workspace_root_result),
            R"({"workspaceRoot":"/r"})");
  // Empty icon and iconColor keep their keys here, whereas a property definition drops an empty
  // icon.
  EXPECT_EQ(appended(WorkspaceFolderSummary{"w", "/r", "portable", "missing", true, "R", std::nullopt, std::nullopt},
                     serialize_workspace_registry_entry),
            R"({"workspaceId":"w","rootPath":"/r","storageMode":"portable","status":"missing",)"
            R"("developerHidden":true,"name":"R","icon":null,"iconColor":null})");
  EXPECT_EQ(appended(WorkspaceFolderSummary{"w", "/r", "local", "active", false, "R", "star",
                                            option_color::Theme{OptionThemeColor::Blue}},
                     serialize_workspace_registry_entry),
            R"({"workspaceId":"w","rootPath":"/r","storageMode":"local","status":"active",)"
            R"("developerHidden":false,"name":"R","icon":"star","iconColor":{"kind":"theme","token":"blue"}})");
  EXPECT_EQ(serialize_open_as_copy_result(OpenWorkspaceAsCopyResult{"w", "/r", "/r/.quorex", {}}),
            R"({"workspaceId":"w","rootPath":"/r","storageRoot":"/r/.quorex","tagCapsuleConflicts":[]})");
  // The fields are positional and several neighbours are empty, so the distinct values t, k, L, 3
  // and o show that nothing has slipped into the next key.
  EXPECT_EQ(to_json_text(TagCapsuleConflict{"t", "k", std::nullopt, "L", std::nullopt, std::nullopt, std::nullopt, 3, "o"}),
            R"({"tagId":"t","kind":"k","profileLabel":null,"capsuleLabel":"L","capsuleIcon":null,)"
            R"("capsuleColorJson":null,"profileDefinitionRevision":null,"capsuleDefinitionRevision":3,)"
            R"("capsuleOriginProfileId":"o"})");
  EXPECT_EQ(serialize_missing_workspace_cleanup_result(WorkspaceCleanupResult{2, 1, 1, {}}),
            R"({"removedCount":2,"trashedBundleCount":1,"registryOnlyCount":1,"failures":[]})");
  EXPECT_EQ(serialize_missing_workspace_cleanup_result(WorkspaceCleanupResult{0, 0, 0, {{"w", "/r", "busy"}}}),
            R"({"removedCount":0,"trashedBundleCount":0,"registryOnlyCount":0,"failures":[{"workspaceId":"w",)"
            R"("rootPath":"/r","error":"busy"}]})");
  // The input holds real quotes and a real tab. The expected raw string holds their escaped forms,
  // a backslash followed by a quote or by the letter t.
  EXPECT_EQ(appended(WorkspaceCleanupFailure{"w", "/r", "a \"quoted\"\tcause"}, serialize_workspace_cleanup_failure),
            R"({"workspaceId":"w","rootPath":"/r","error":"a \"quoted\"\tcause"})");
}

TEST(ReconcileReportJson, CountsAndEventPayload) {
  EXPECT_EQ(to_json_text(ReconcileResult{}), R"({"active":0,"indexed":0,"missing":0,"recovered":0})");
  // The four counts differ, so two swapped fields would show in the text.
  EXPECT_EQ(encode_catalog_reconciled_payload({"w", "/r", 9, {3, 2, 1, 0}}),
            R"({"workspaceId":"w","rootPath":"/r","catalogRevision":9,"result":{"active":3,"indexed":2,)"
            R"("missing":1,"recovered":0}})");
}

TEST(FolderPresentationDocumentJson, KeepsUnknownMembersAfterTheKnownOnesInByteOrder) {
  // The members come in scrambled order, with unknown ones at both levels. The revision 8589934592
  // is 2 to the power of 33 and would not fit in 32 bits.
  auto read = read_folder_presentation_document(
      R"({"zeta":[1,{"b":2,"a":1}],"folderHeader":{"sticky":"x","pageHidden":true,"fileHidden":false,"Alpha":null},)"
      R"("presentationRevision":8589934592,"alpha":{"k":true},"documentVersion":1})");
  ASSERT_TRUE(read) << read.error();
  // Known members come first in declaration order, then the unknown ones sorted by byte, which
  // puts `Alpha` before `sticky` because capitals precede small letters. Keys inside kept values
  // are sorted too, so `{"b":2,"a":1}` turns round, while the array around it keeps its order.
  EXPECT_EQ(encode_folder_presentation_document(*read),
            R"({"documentVersion":1,"presentationRevision":8589934592,"folderHeader":{"fileHidden":false,)"
            R"("pageHidden":true,"Alpha":null,"sticky":"x"},"alpha":{"k":true},"zeta":[1,{"a":1,"b":2}]})");
  // The header and its flags may be left out; the version and the revision may not, and no flag may be null.
  for (const char* text : {R"({"documentVersion":1,"presentationRevision":0})",
                           R"({"documentVersion":1,"presentationRevision":0,"folderHeader":{}})"}) {
    // A missing header and an empty one both encode with the two flags written out as false, so
    // the encoded text is fuller than the input.
    auto bare = read_folder_presentation_document(text);
    ASSERT_TRUE(bare) << text << ": " << bare.error();
    EXPECT_EQ(encode_folder_presentation_document(*bare),
              R"({"documentVersion":1,"presentationRevision":0,"folderHeader":{"fileHidden":false,"pageHidden":false}})");
  }
  // Setting one flag must leave the other at its default.
  auto page_only = read_folder_presentation_document(R"({"documentVersion":1,"presentationRevision":2,"folderHeader":{"pageHidden":true}})");
  ASSERT_TRUE(page_only) << page_only.error();
  EXPECT_TRUE(page_only->folderHeader.pageHidden);
  EXPECT_FALSE(page_only->folderHeader.fileHidden);
  EXPECT_EQ(read_folder_presentation_document(R"({"presentationRevision":0})").error(), "missing field `documentVersion`");
  EXPECT_EQ(read_folder_presentation_document(R"({"documentVersion":1})").error(), "missing field `presentationRevision`");
  EXPECT_FALSE(read_folder_presentation_document(R"({"documentVersion":1,"presentationRevision":0,"folderHeader":{"fileHidden":null}})"));
  // Leaving the header out is fine, but an explicit null is refused, as it is for a flag.
  EXPECT_FALSE(read_folder_presentation_document(R"({"documentVersion":1,"presentationRevision":0,"folderHeader":null})"));
  EXPECT_EQ(read_folder_presentation_document("{").error(), "EOF while parsing an object at line 1 column 1");
}

TEST(SmallRecordForms, NetworkBookmarkFileBriefAndBookmarkRequest) {
  EXPECT_EQ(to_json_text(NetworkBookmark{"b", "srv", "media", std::nullopt, "Media", "smb://srv/media"}),
            R"({"id":"b","host":"srv","share":"media","port":null,"label":"Media","canonicalUrl":"smb://srv/media"})");
  // With a port set the number replaces the null; canonicalUrl is written as given and is not
  // built from the other fields here.
  EXPECT_EQ(to_json_text(NetworkBookmark{"b", "srv", "m", 445, "M", "smb://srv:445/m"}),
            R"({"id":"b","host":"srv","share":"m","port":445,"label":"M","canonicalUrl":"smb://srv:445/m"})");
  EXPECT_EQ(to_json_text(FileBrief{"f", "/r/d", "d", true}), R"({"id":"f","path":"/r/d","filename":"d","isDir":true})");

  // An object may leave out label, and the request further down leaves out port. The array form is
  // stricter: three elements out of four are refused. Ports are unsigned 16-bit, so 65536 is one
  // above the limit.
  EXPECT_EQ(tree_result<UpsertNetworkBookmarkRequest>(R"({"id":"x","host":"fileserver","share":"media","port":445})"),
            "ok");
  EXPECT_EQ(tree_result<UpsertNetworkBookmarkRequest>(R"("smb://x")"),
            "invalid type: string \"smb://x\", expected struct UpsertNetworkBookmarkRequest");
  EXPECT_EQ(tree_result<UpsertNetworkBookmarkRequest>(R"({"share":"m"})"), "missing field `host`");
  EXPECT_EQ(tree_result<UpsertNetworkBookmarkRequest>(R"({"host":"h","share":"m","port":65536})"),
            "invalid value: integer `65536`, expected u16");
  EXPECT_EQ(tree_result<UpsertNetworkBookmarkRequest>(R"(["h","m",null])"),
            "invalid length 3, expected struct UpsertNetworkBookmarkRequest with 4 elements");
  // An empty host is still a string and passes the reader; only a missing one is refused. The
  // absent port and the null label both read as empty.
  auto request = read_tree<UpsertNetworkBookmarkRequest>(R"({"host":"","share":"m","label":null})");
  EXPECT_EQ(request.host, "");
  EXPECT_FALSE(request.port);
  EXPECT_FALSE(request.label);
}

}  // namespace
}  // namespace quorex::workspace
