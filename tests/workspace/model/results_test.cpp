/*
 * Pins the JSON text written for results: cell deltas, mutation replies, cell responses, file
 * lists, open snapshots, backlinks and relation results. Each test fills a struct by hand, writes
 * it and compares the whole string, so key order, number format and the choice between null and a
 * left-out key are all part of the check. No reading back takes place here.
 */
#include <gtest/gtest.h>

#include "support.h"
#include "workspace/model/results.h"

namespace quorex::workspace {
namespace {

using namespace testing;

// Builds a delta with fixed identity fields and mutation version 7, so that cases differ only in
// the operation and the value. The initializer is positional and depends on the field order of
// WorkspaceCellDelta.
WorkspaceCellDelta delta(CellOperation operation, std::optional<PropertyValue> value) {
  return {"w", "/w", "f", "/w/a", "p", operation, std::move(value), 7};
}

TEST(WorkspaceResultsJson, DeltasAndMutationResults) {
  PropertyValue text;
  text.valueText = "x";
  EXPECT_EQ(to_json_text(delta(CellOperation::Set, text)),
            R"({"workspaceId":"w","workspacePath":"/w","fileId":"f","filePath":"/w/a","propertyId":"p",)"
            R"("operation":"set","value":{"valueText":"x"},"mutationVersion":7})");
  // A delta without a value writes "value":null and keeps the key, and an empty dependent list is
  // written as [].
  EXPECT_EQ(to_json_text(WorkspaceMutationResult{delta(CellOperation::Clear, std::nullopt), {}}),
            R"({"cell":{"workspaceId":"w","workspacePath":"/w","fileId":"f","filePath":"/w/a","propertyId":"p",)"
            R"("operation":"clear","value":null,"mutationVersion":7},"dependentDeltas":[]})");
  // A value that is present but has no fields set is written as {}, which stays distinct from the
  // null of a cleared cell.
  auto pending = to_json_text(WorkspaceBatchMutationResult{{}, {delta(CellOperation::Pending, PropertyValue{})}});
  EXPECT_EQ(pending, R"({"cells":[],"dependentDeltas":[{"workspaceId":"w","workspacePath":"/w","fileId":"f",)"
                     R"("filePath":"/w/a","propertyId":"p","operation":"pending","value":{},"mutationVersion":7}]})");
  EXPECT_EQ(encode_property_value_changes_reply({}), "[]");
}

TEST(WorkspaceResultsJson, CellResponseAndFiles) {
  WorkspaceCellResponse empty{1, "w", 4, 5, 6, {}};
  EXPECT_EQ(to_json_text(empty),
            R"({"version":1,"workspaceId":"w","requestRevision":4,"schemaRevision":5,"catalogRevision":6,"cells":[]})");
  PropertyValue n;
  // The number is stored as floating point, so the integer 1 comes out as 1.0 in the text below.
  n.valueNumber = 1;
  WorkspaceCellResponse two{1, "w", 0, 0, 0, {{"f", "/a", "p", n}, {"g", "/b", "p", std::nullopt}}};
  EXPECT_EQ(to_json_text(two), R"({"version":1,"workspaceId":"w","requestRevision":0,"schemaRevision":0,)"
                               R"("catalogRevision":0,"cells":[{"fileId":"f","filePath":"/a","propertyId":"p",)"
                               R"("value":{"valueNumber":1.0}},{"fileId":"g","filePath":"/b","propertyId":"p",)"
                               R"("value":null}]})");

  // Absent fields do not share one rule: an empty content hash drops its key, while an empty file
  // size and modification time are written as null.
  WorkspaceFile unknown{"f", "/w/a", "a", std::nullopt, std::nullopt, std::nullopt, 9, "missing", false, false};
  EXPECT_EQ(to_json_text(unknown), R"({"id":"f","path":"/w/a","filename":"a","fileSize":null,"modifiedAt":null,)"
                                   R"("createdAt":9,"status":"missing","isDir":false,"isChildWorkspace":false})");
  WorkspaceFile known{"f", "/w/d", "d", "abc", 10, -1, 9, "active", true, true};
  EXPECT_EQ(to_json_text(known), R"({"id":"f","path":"/w/d","filename":"d","contentHash":"abc","fileSize":10,)"
                                 R"("modifiedAt":-1,"createdAt":9,"status":"active","isDir":true,"isChildWorkspace":true})");
}

TEST(WorkspaceResultsJson, OpenSnapshotWritesFileIdentitiesAndRevisions) {
  WorkspaceOpenSnapshot snapshot;
  snapshot.descriptor = {"w", "/w", "portable", "/w/.quorex"};
  snapshot.storageMode = "portable";
  snapshot.schema.version = 15;
  // Hash, size and both times are filled with real values on purpose: the snapshot's file entries
  // must leave them out and keep just identity, status and the two flags.
  snapshot.files = {{"f", "/w/a", "a", "hash", 3, 4, 5, "active", false, true}};
  snapshot.notedFileIds = {"f"};
  // The last revision is the largest unsigned 64-bit number, 2^64 - 1. Passing it through a signed
  // integer or a double would change its digits.
  snapshot.revisions = {1, 2, 3, 4, 18446744073709551615u};
  EXPECT_EQ(to_json_text(snapshot),
            R"({"version":1,"descriptor":{"workspaceId":"w","rootPath":"/w","storageMode":"portable",)"
            R"("storageRoot":"/w/.quorex"},"storageMode":"portable","schema":{"version":15,"properties":[]},)"
            R"("properties":[],"files":[{"id":"f","path":"/w/a","filename":"a","status":"active","isDir":false,)"
            R"("isChildWorkspace":true}],"notedFileIds":["f"],"revisions":{"snapshot":1,"schema":2,"properties":3,)"
            R"("catalog":4,"notes":18446744073709551615}})");
}

TEST(WorkspaceResultsJson, BacklinksAndRelationResults) {
  EXPECT_EQ(to_json_text(Backlink{"/w", "f", "/w/a", "a", "p", "Links"}),
            R"({"sourceCollection":"/w","sourceFileId":"f","sourceFilePath":"/w/a","sourceFilename":"a",)"
            R"("propertyId":"p","propertyName":"Links"})");
  // The two empty optionals inside the definition vanish from the text, whereas the empty
  // `counterpart` fields of the result around it are written as null.
  PropertyDef def{"p", "p", "P", PropertyType::Relation, std::nullopt, std::nullopt, 0};
  EXPECT_EQ(to_json_text(RelationPropertyCreateResult{def, std::nullopt, std::nullopt}),
            R"({"property":{"id":"p","name":"p","displayName":"P","type":"relation","sortOrder":0},)"
            R"("counterpart":null,"counterpartWorkspaceId":null})");
  // The mirrored case: here `property` is the null side and the counterpart is filled, so neither
  // may be assumed present.
  EXPECT_EQ(to_json_text(RelationPairLifecycleResult{std::nullopt, def, {"w1", "w2"}}),
            R"({"property":null,"counterpart":{"id":"p","name":"p","displayName":"P","type":"relation",)"
            R"("sortOrder":0},"affectedWorkspaceIds":["w1","w2"]})");
}

}  // namespace
}  // namespace quorex::workspace
