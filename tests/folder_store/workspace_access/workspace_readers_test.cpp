/*
 * Checks how backlinks, a file's relations, a property's relation values, the relation source and
 * file notes are read back from a workspace database and its bundle folder. The first fixture
 * commits its properties in SetUp; its tests add members and links, then call the readers directly
 * on the shared db and descriptor. The second fixture goes through an access object instead,
 * naming the workspace by folder path or id, and looks at what that layer returns, errors
 * included. Tests commit properties and members before the links that name them, because the order
 * of definition and of writing is part of what is checked.
 */
#include "folder_store/workspace_access/workspace_readers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/blake3_hash.h"
#include "folder_store/workspace_access/reader_access.h"
#include "folder_store/workspace_data/file_notes.h"
#include "folder_store/workspace_data/workspace_fixture.h"
#include <nlohmann/json.hpp>

#include "json/write.h"
#include "json/writer.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using workspace::PropertyType;

// The property ids rise in the order SetUp defines them, so a test that must tell definition order
// from id order has to add a property with a lower id. In a link, kHome and kOther serve as the
// target's workspace id, kTarget and kElse as its file id.
const Uuid kLinks = parse_uuid("e7000000-0000-4000-8000-000000000001").value();
const Uuid kRefs = parse_uuid("e7000000-0000-4000-8000-000000000002").value();
const Uuid kTitle = parse_uuid("e7000000-0000-4000-8000-000000000003").value();
const Uuid kHome = parse_uuid("e7000000-0000-4000-8000-0000000000f1").value();
const Uuid kOther = parse_uuid("e7000000-0000-4000-8000-0000000000f2").value();
const Uuid kTarget = parse_uuid("e7000000-0000-4000-8000-0000000000aa").value();
const Uuid kElse = parse_uuid("e7000000-0000-4000-8000-0000000000bb").value();

// Two Relation properties, a Text property and the Rating slot; the target file lives in
// another workspace at `target_root`.
class WorkspaceReaders : public testing::WorkspaceTest {
 protected:
  std::string target_root = "/data/Target";

  void SetUp() override {
    WorkspaceTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the commits below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    using structured::mutation::CreateProperty;
    commit(CreateProperty{kLinks, "links", "Links", PropertyType::Relation, std::nullopt, std::nullopt, {}});
    commit(CreateProperty{kRefs, "refs", "Refs", PropertyType::Relation, std::nullopt, std::nullopt, {}});
    commit(CreateProperty{kTitle, "title", "Title", PropertyType::Text, std::nullopt, std::nullopt, {}});
    commit(structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Rating});
  }

  // Joins the display JSON stored with a link by plain concatenation, so root and name must hold
  // no quotes or backslashes. With "/data/Target" and "t.md" the filePath becomes
  // "/data/Target/t.md". The fileId "x" matches no id on purpose: readers are expected to report
  // the file id of the link itself.
  std::string snapshot(const std::string& root, const std::string& name) {
    return R"({"workspacePath":")" + root + R"(","fileId":"x","filePath":")" + root + "/" + name +
           R"(","filename":")" + name + R"("})";
  }
  structured::StructuredRelationLink link(const Uuid& folder, const Uuid& file, std::string json) {
    return {folder, file, std::move(json)};
  }
  // The list goes into one mutation in the order given, and several tests rely on that order
  // coming back from the readers.
  void relate(const Uuid& member, const Uuid& property, std::vector<structured::StructuredRelationLink> links) {
    commit(structured::mutation::SetRelations{.member_id = member, .property_id = property, .links = links});
  }
  std::string path(const std::string& relative) { return (content / relative).native(); }
};

// Turns a backlink into one comparable string and cuts the collection root off the path, so
// expectations do not depend on the temporary folder. A source at root + "/x/a.md" under Links
// gives "/x/a.md a.md Links". The path must start with sourceCollection for the cut to be right.
std::vector<std::string> shown(const std::vector<Backlink>& backlinks) {
  std::vector<std::string> out;
  for (const Backlink& b : backlinks) {
    out.push_back(b.sourceFilePath.substr(b.sourceCollection.size()) + " " + b.sourceFilename + " " +
                  b.propertyName);
  }
  return out;
}

// A given workspace id is compared with the link's target folder id; without one, the workspace
// path in the stored snapshot is compared instead. Names sort as bytes, so "B.md" ('B' is 0x42)
// comes before "a.md" ('a' is 0x61), and the two a.md files follow with x before y.
TEST_F(WorkspaceReaders, BacklinksMatchByWorkspaceIdOrElseByExactPathAndSortByFileNameBytes) {
  const std::string t = snapshot(target_root, "t.md");
  const Uuid xa = member("x/a.md");
  const Uuid upper = member("B.md");
  const Uuid ya = member("y/a.md");
  const Uuid moved = member("c.md");
  const Uuid broken = member("d.md");
  const Uuid cased = member("e.md");
  const Uuid unrelated = member("f.md");
  relate(xa, kLinks, {link(kHome, kTarget, t)});
  relate(xa, kRefs, {link(kHome, kTarget, t)});
  relate(upper, kLinks, {link(kHome, kTarget, t)});
  // Two links in one property, of which the second names the target: the file must be found past
  // the first link and listed once.
  relate(ya, kRefs, {link(kHome, kElse, t), link(kHome, kTarget, t)});
  // Same path, other workspace id: found only when matching by path.
  relate(moved, kLinks, {link(kOther, kTarget, t)});
  // An undecodable row is passed over; the good row after it still counts.
  relate(broken, kLinks, {link(kHome, kElse, R"({"broken":true})"), link(kHome, kTarget, t)});
  // Paths compare as bytes: another case is another path.
  relate(cased, kLinks, {link(kOther, kTarget, snapshot("/data/target", "t.md"))});
  // Right workspace and path but another file id, so f.md appears in none of the expected lists.
  relate(unrelated, kLinks, {link(kHome, kElse, t)});

  struct Case {
    std::optional<std::string> workspace_id;
    std::vector<std::string> expected;
  };
  // By kHome's id c.md and e.md drop out, since their links carry kOther. By path c.md joins,
  // while e.md stays out because "/data/target" differs from "/data/Target". An id that no link
  // carries gives an empty list, not an error.
  const Case cases[] = {
      {kHome.to_string(),
       {"/B.md B.md Links", "/x/a.md a.md Links", "/x/a.md a.md Refs", "/y/a.md a.md Refs", "/d.md d.md Links"}},
      {std::nullopt,
       {"/B.md B.md Links", "/x/a.md a.md Links", "/x/a.md a.md Refs", "/y/a.md a.md Refs", "/c.md c.md Links",
        "/d.md d.md Links"}},
      // Matching by id, the workspace path does not matter.
      {kOther.to_string(), {"/c.md c.md Links", "/e.md e.md Links"}},
      {"e7000000-0000-4000-8000-0000000000f9", {}},
  };
  for (const Case& c : cases) {
    auto found = collect_backlinks(db, descriptor, target_root, c.workspace_id, kTarget.to_string());
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(shown(*found), c.expected) << c.workspace_id.value_or("by path");
    // The reply written in one pass holds the same backlinks, in the same order.
    auto text = write_backlinks(db, descriptor, target_root, c.workspace_id, kTarget.to_string());
    ASSERT_TRUE(text) << text.error();
    // Compares the serialised text byte for byte, so the one-pass writer must also agree with
    // to_json on field order and formatting.
    EXPECT_EQ(*text, *json::to_json(*found)) << c.workspace_id.value_or("by path");
  }

  auto found = collect_backlinks(db, descriptor, target_root, kHome.to_string(), kTarget.to_string());
  // Stops the test before front() is called on an empty list, which would be undefined behaviour.
  ASSERT_TRUE(found && !found->empty());
  // B.md sorts first, so the fields of this entry can be checked against known ids.
  const Backlink& first = found->front();
  EXPECT_EQ(first.sourceCollection, descriptor.rootPath);
  EXPECT_EQ(first.sourceFileId, upper.to_string());
  EXPECT_EQ(first.sourceFilePath, path("B.md"));
  EXPECT_EQ(first.propertyId, kLinks.to_string());

  // The same bundle read for every file's relations: the bad row fails the whole read.
  auto all = collect_all_file_relations(db, descriptor);
  ASSERT_FALSE(all);
  EXPECT_TRUE(all.error().starts_with("Invalid relation display snapshot: ")) << all.error();
}

// Sources with the same name and path are ordered by member id, and inside one member the
// properties follow their definition order, not their ids and not the order of the writes below.
TEST_F(WorkspaceReaders, BacklinksKeepFileThenDefinitionOrderWhateverOrderTheRowsWereWrittenIn) {
  // Defined last, with an id before the others': definition order is not id order.
  const Uuid early = parse_uuid("e7000000-0000-4000-8000-000000000000").value();
  commit(structured::mutation::CreateProperty{early, "early", "Early", PropertyType::Relation, std::nullopt,
                                              std::nullopt, {}});
  const std::string t = snapshot(target_root, "t.md");
  // A member no longer active keeps its rows; one holding its path again is another member.
  const Uuid gone = member("a.md");
  // Leaving the active state frees the path, so the later member("a.md") gets a new id. Both
  // members then own rows under the same path, which is the tie this test needs.
  commit(structured::mutation::SetMemberLifecycle{gone, structured::MemberLifecycle::Missing});
  const Uuid b = member("b.md");
  const Uuid a = member("a.md");
  ASSERT_NE(a, gone);
  relate(b, early, {link(kHome, kTarget, t)});
  relate(a, kRefs, {link(kHome, kTarget, t)});
  relate(gone, kLinks, {link(kHome, kTarget, t)});
  relate(b, kLinks, {link(kHome, kTarget, t)});
  relate(a, early, {link(kHome, kTarget, t)});

  // The new a.md holds Refs and Early, the missing one holds Links. Refs comes before Early
  // because SetUp defined it first, although Early has the lower id.
  const std::vector<std::string> a_first = {"/a.md a.md Refs", "/a.md a.md Early", "/a.md a.md Links"};
  const std::vector<std::string> gone_first = {"/a.md a.md Links", "/a.md a.md Refs", "/a.md a.md Early"};
  // Which of the two a.md members has the lower id is not fixed here, so the expected order is
  // picked at run time by the same text comparison of ids.
  std::vector<std::string> expected = a.to_string() < gone.to_string() ? a_first : gone_first;
  expected.insert(expected.end(), {"/b.md b.md Links", "/b.md b.md Early"});
  // The links below one target share both workspace id and path, so matching by id and matching by
  // path must give the same list in the same order.
  for (const std::optional<std::string>& workspace_id : {std::optional(kHome.to_string()), std::optional<std::string>()}) {
    auto found = collect_backlinks(db, descriptor, target_root, workspace_id, kTarget.to_string());
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(shown(*found), expected) << workspace_id.value_or("by path");
  }
}

// A workspace with no relations reads as an empty result from both collectors, not as an error.
// With links present, relations are keyed by the file's full path and then by property id.
TEST_F(WorkspaceReaders, AllFileRelationsHoldOnlyNonEmptyListsInRowOrder) {
  auto none = collect_all_file_relations(db, descriptor);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
  auto no_backlinks = collect_backlinks(db, descriptor, target_root, std::nullopt, kTarget.to_string());
  ASSERT_TRUE(no_backlinks) << no_backlinks.error();
  EXPECT_TRUE(no_backlinks->empty());

  const Uuid a = member("a.md");
  const Uuid b = member("sub/b.md");
  member("plain.md");
  relate(a, kLinks, {link(kOther, kTarget, snapshot(target_root, "t.md")), link(kHome, kElse, snapshot(target_root, "u.md"))});
  relate(a, kRefs, {});
  relate(b, kRefs, {link(kHome, kTarget, snapshot(target_root, "t.md"))});

  auto all = collect_all_file_relations(db, descriptor);
  ASSERT_TRUE(all) << all.error();
  // Flattens the nested result into "path property" keys with "filename@workspace id" values. An
  // ordered map makes the comparison independent of how the result orders its files, while the
  // vectors still check the order of the targets.
  std::map<std::string, std::vector<std::string>> got;
  for (const auto& [file, by_property] : *all) {
    for (const auto& [property, targets] : by_property) {
      for (const auto& target : targets) got[file + " " + property].push_back(target.filename + "@" + *target.targetWorkspaceId);
    }
  }
  const std::map<std::string, std::vector<std::string>> expected = {
      // In the order written, whatever the target folders' ids.
      {path("a.md") + " " + kLinks.to_string(), {"t.md@" + kOther.to_string(), "u.md@" + kHome.to_string()}},
      {path("sub/b.md") + " " + kRefs.to_string(), {"t.md@" + kHome.to_string()}},
  };
  EXPECT_EQ(got, expected);
}

// Unlike backlinks, this read leaves out members that are not active. Groups come in the order of
// the member ids as text, and a property without links gives an empty list.
TEST_F(WorkspaceReaders, RelationValuesOfAPropertyComeGroupedByActiveMemberInIdOrder) {
  auto none = list_property_relation_values(db, kLinks.to_string());
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());

  const Uuid a = member("a.md");
  const Uuid b = member("sub/b.md");
  const Uuid gone = member("gone.md");
  relate(a, kLinks, {link(kHome, kTarget, snapshot(target_root, "t.md")), link(kHome, kElse, snapshot(target_root, "u.md"))});
  // Writes the higher folder id (kOther, ending in f2) before the lower one (kHome, ending in f1),
  // so sorting by folder id would give "u.md t.md" and fail.
  relate(b, kLinks, {link(kOther, kTarget, snapshot(target_root, "t.md")), link(kHome, kElse, snapshot(target_root, "u.md"))});
  // A link under another property, which must not add a target to b's group for kLinks.
  relate(b, kRefs, {link(kHome, kTarget, snapshot(target_root, "t.md"))});
  relate(gone, kLinks, {link(kHome, kTarget, snapshot(target_root, "t.md"))});
  // The link was written while the member was still active; the state change alone has to hide its
  // group.
  commit(structured::mutation::SetMemberLifecycle{gone, structured::MemberLifecycle::Missing});

  auto groups = list_property_relation_values(db, kLinks.to_string());
  ASSERT_TRUE(groups) << groups.error();
  std::vector<std::string> got;
  for (const RelationValueGroup& group : *groups) {
    std::string line = group.path + " " + group.filename + ":";
    for (const auto& target : group.targets) line += " " + target.filename;
    got.push_back(line);
  }
  // Each member's links in the order they were written.
  std::vector<std::string> expected{"a.md a.md: t.md u.md", "sub/b.md b.md: t.md u.md"};
  // Member ids decide the group order and are not known in advance, so the two expected lines are
  // swapped when b's id is lower.
  if (b.to_string() < a.to_string()) std::swap(expected[0], expected[1]);
  EXPECT_EQ(got, expected);
  EXPECT_EQ((*groups)[0].file_id, std::min(a.to_string(), b.to_string()));

  // The filename is a number instead of a string. Here one snapshot that cannot be decoded fails
  // the whole read, whereas the backlink search passes over such a row.
  relate(a, kLinks, {link(kHome, kTarget, R"({"filename":5})")});
  auto broken = list_property_relation_values(db, kLinks.to_string());
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("Failed to decode Relation values: ")) << broken.error();
}

// A file that is no member, a property without links and an unknown but well-formed property id
// each give an empty list. A property id that does not parse as a UUID is an error, even when it
// is the key of a real property, as "links" is.
TEST_F(WorkspaceReaders, OneFilesRelationsNeedAMemberAndAPropertyUuid) {
  const Uuid a = member("a.md");
  relate(a, kLinks, {link(kHome, kTarget, snapshot(target_root, "t.md"))});
  auto targets = file_relations_for_property(db, descriptor, path("a.md"), kLinks.to_string());
  ASSERT_TRUE(targets) << targets.error();
  ASSERT_EQ(targets->size(), 1u);
  EXPECT_EQ((*targets)[0].fileId, kTarget.to_string());

  struct Case {
    std::string file;
    std::string property;
    std::string expected;  // the count, or the error's start
  };
  const Case cases[] = {
      {path("nobody.md"), kLinks.to_string(), "0"},
      {path("a.md"), kRefs.to_string(), "0"},
      {path("a.md"), "e7000000-0000-4000-8000-000000000099", "0"},
      {path("a.md"), "tags", "Invalid property ID tags: "},
      {path("a.md"), "links", "Invalid property ID links: "},
  };
  for (const Case& c : cases) {
    auto got = file_relations_for_property(db, descriptor, c.file, c.property);
    // A successful read must match the count exactly, while a failed one needs to match only the
    // start of its message, because the parser's own detail follows the prefix.
    EXPECT_TRUE(got ? std::to_string(got->size()) == c.expected : got.error().starts_with(c.expected))
        << c.property << ": " << (got ? std::to_string(got->size()) : got.error());
  }
}

// The flag has three states: false for a file, true for a folder, and unset when nothing exists at
// the member's path. The display name is returned as the caller gave it, which is why it differs
// from the file name here.
TEST_F(WorkspaceReaders, TheRelationSourceIsTheMemberWithItsFolderFlagFromDisk) {
  file("a.md");
  fs::create_directories(content / "folder");
  const Uuid a = member("a.md");
  const Uuid folder = member("folder");
  // Registered as a member without a file being made, so the entry is still described but its
  // folder flag stays unset.
  const Uuid gone = member("gone.md");

  struct Case {
    std::string file;
    Uuid id;
    std::optional<bool> is_dir;
  };
  const Case cases[] = {{"a.md", a, false}, {"folder", folder, true}, {"gone.md", gone, std::nullopt}};
  for (const Case& c : cases) {
    auto source = describe_relation_source(db, descriptor, path(c.file), "shown name");
    ASSERT_TRUE(source) << source.error();
    EXPECT_EQ(*source, (RelationTarget{descriptor.rootPath, descriptor.workspaceId, c.id.to_string(), path(c.file),
                                       "shown name", c.is_dir}))
        << c.file;
  }
  // A path without a member is an error here, because the result needs a member id; reading one
  // file's relations answers the same situation with an empty list.
  auto missing = describe_relation_source(db, descriptor, path("nobody.md"), "nobody.md");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Relation source Member was not found");
}

// A note made up of whitespace is reported as no note, but a note with text keeps its leading
// spaces and final newline.
TEST_F(WorkspaceReaders, ABlankNoteReadsAsNoneAndATextComesBackUntrimmed) {
  fs::create_directories(bundle_root / "notes");
  const Uuid a = member("a.md");
  const Uuid b = member("b.md");
  // The bytes after the ASCII whitespace are U+2003 EM SPACE in UTF-8, so the blank test has to
  // know Unicode whitespace too. The temporary stream closes at the end of the statement, which
  // puts the text on disk before the read.
  std::ofstream(workspace::file_note_path(bundle_root, a.to_string())) << " \t\r\n\xE2\x80\x83\n";
  std::ofstream(workspace::file_note_path(bundle_root, b.to_string())) << "  # Note\n";

  struct Case {
    std::string file;
    std::optional<std::string> expected;
  };
  // The third path belongs to no member and has no note file; that also reads as no note and not
  // as an error.
  const Case cases[] = {{"a.md", std::nullopt}, {"b.md", "  # Note\n"}, {"none.md", std::nullopt}};
  for (const Case& c : cases) {
    auto note = read_visible_file_note(db, descriptor, path(c.file));
    ASSERT_TRUE(note) << note.error();
    EXPECT_EQ(*note, c.expected) << c.file;
  }
}

class FramedReaders : public testing::ReaderAccessTest {};

TEST_F(FramedReaders, ReadersRunTheirBodiesOnTheRuntimeConnectionAndPassFrameFailuresOn) {
  commit(structured::mutation::CreateProperty{kLinks, "links", "Links", PropertyType::Relation, std::nullopt,
                                              std::nullopt, {}});
  file("a.md");
  const Uuid a = member("a.md");
  commit(structured::mutation::SetRelations{
      .member_id = a,
      .property_id = kLinks,
      .links = {{kHome, kTarget, R"({"workspacePath":"/t","fileId":"x","filePath":"/t/t.md","filename":"t.md"})"}}});
  const std::string a_path = (content / "a.md").native();

  auto backlinks = backlinks_reader(*access, descriptor.rootPath, "/t", kHome.to_string(), kTarget.to_string());
  ASSERT_TRUE(backlinks) << backlinks.error();
  // This reader hands back JSON text, not a list of structs, so the reply is parsed before its
  // fields are checked.
  auto rows = nlohmann::json::parse(*backlinks);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["sourceFilePath"], a_path);

  auto targets = file_relations_reader(*access, descriptor.rootPath, a_path, kLinks.to_string());
  ASSERT_TRUE(targets) << targets.error();
  EXPECT_EQ(targets->size(), 1u);

  auto source = relation_source_target_reader(*access, descriptor.rootPath, a_path, "a.md");
  ASSERT_TRUE(source) << source.error();
  EXPECT_EQ(source->fileId, a.to_string());

  // none.md is not a member, and the delta still succeeds: it tells the caller to clear the cell
  // and carries an empty file id.
  auto delta = relation_cell_delta_reader(*access, descriptor.rootPath, (content / "none.md").native(),
                                          kLinks.to_string());
  ASSERT_TRUE(delta) << delta.error();
  EXPECT_EQ(delta->cell.operation, workspace::CellOperation::Clear);
  EXPECT_EQ(delta->cell.fileId, "");

  fs::create_directories(bundle_root / "notes");
  std::ofstream(workspace::file_note_path(bundle_root, a.to_string())) << " \n";
  auto note = file_note_reader(*access, descriptor.rootPath, a_path);
  ASSERT_TRUE(note) << note.error();
  EXPECT_EQ(*note, std::nullopt);
  // The same blank note gives no visible text above, yet autosave still needs a revision, and that
  // is the hash of the raw bytes in the file.
  auto autosave = file_note_autosave_reader(*access, descriptor.rootPath, a_path);
  ASSERT_TRUE(autosave) << autosave.error();
  EXPECT_EQ(autosave->revision, blake3_hex(" \n"));

  // The environment root is a folder without a workspace descriptor, so this shows that a failure
  // to find the workspace reaches the caller with its message unchanged.
  auto outside = all_file_relations_reader(*access, env.root().native());
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error(), "Not a Quorex Workspace Folder (descriptor not found)");
}

// Of the three properties only Links is both a Relation and marked two-way in its config, so it is
// the one name expected back.
TEST_F(FramedReaders, ReadsByIdGiveTheCommitStateAndTheTwoWayRelationNames) {
  using structured::mutation::CreateProperty;
  commit(CreateProperty{kLinks, "links", "Links", PropertyType::Relation, R"({"relationDirection":"two-way"})",
                        std::nullopt, {}});
  commit(CreateProperty{kRefs, "refs", "Refs", PropertyType::Relation, R"({"relationDirection":"one-way"})",
                        std::nullopt, {}});
  commit(CreateProperty{kTitle, "title", "Title", PropertyType::Text, std::nullopt, std::nullopt, {}});
  file("a.md");
  member("a.md");

  auto state = read_workspace_commit_state(*access, descriptor.workspaceId);
  ASSERT_TRUE(state) << state.error();
  // Reads the revision straight from its table, so the expected value does not pass through the
  // code under test.
  auto revision = db.query_row<std::int64_t>("SELECT commit_revision FROM workspace_state");
  EXPECT_EQ(state->commit_revision, std::get<0>(revision.value()));
  ASSERT_EQ(state->members.size(), 1u);

  auto names = list_two_way_relation_names(*access, descriptor.workspaceId, store);
  ASSERT_TRUE(names) << names.error();
  EXPECT_EQ(*names, std::vector<std::string>{"Links"});

  const std::string unknown = Uuid::random_v4().to_string();
  EXPECT_EQ(read_workspace_commit_state(*access, unknown).error(), "Workspace '" + unknown + "' is not registered");
}

}  // namespace
}  // namespace quorex::folder_store
