/*
 * Sends capture requests through the handler and checks both the replies and what ends up on disk
 * and in the property store. The fixture's ask() carries a request through handling, encoding and
 * parsing, so assertions look at the reply as a client would read it. Tests that write or open
 * first register a workspace folder and look up its id with folder_id(), because requests name
 * folders by id and not by path. Starting the program is replaced by a counter and a settable
 * result, both kept in the fixture. The last tests call the type, option and title helpers
 * directly and need no store.
 */
#include "capture_host/capture_handler.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "capture_host/capture_destinations.h"
#include "capture_host/capture_write.h"
#include "capture_host/pending_capture_open.h"
#include "core/read_file.h"
#include "folder_store/workspace_access.h"
#include "folder_store/workspace_access/property_writers.h"
#include "folder_store/workspace_access/workspace_bundle_fixture.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_data/value_reads.h"

namespace quorex::capture_host {
namespace {

namespace fs = std::filesystem;
using folder_store::WorkspaceChangeKind;
using workspace::PropertyType;

// Adds a CaptureHost to the workspace bundle fixture. The host works on the same store that the
// helpers below write to and read from, so a test can prepare properties directly and check the
// effect of a request without going through the handler again.
class CaptureHandler : public testing::WorkspaceBundleTest {
 protected:
  void SetUp() override {
    WorkspaceBundleTest::SetUp();
    folder_store::mark_folder_store_ready(store);
    host.store = store;
    // The count goes up before the result is returned, so a start that is set to fail is still
    // counted. The lambda captures this and reads start_result at call time, which lets a test
    // change the outcome halfway through.
    host.start_program = [this]() -> Status {
      ++started;
      return start_result;
    };
  }

  folder_store::WorkspaceAccess& access() { return **folder_store::require_workspace_access(store); }

  // The reply is parsed back from its encoded text. Objects in the returned value therefore have
  // sorted keys, whatever order the encoder wrote them in.
  json::Value ask(CaptureOp op, json::Value payload, std::uint32_t v = 1) {
    auto body = encode_capture_response(handle_capture_request(host, CaptureRequest{v, "r", op, std::move(payload)}));
    EXPECT_TRUE(body) << body.error();
    return json::Value::parse(*body);
  }

  // Gets the id by listing the destinations and comparing paths as exact strings. A folder that is
  // not listed fails the test and gives an empty id, so the requests that follow fail too.
  std::string folder_id(const fs::path& folder) {
    auto listed = ask(CaptureOp::ListDestinations, nullptr);
    for (const auto& destination : listed["data"]) {
      if (destination["path"] == folder.string()) return destination["folderId"];
    }
    ADD_FAILURE() << "not listed: " << folder;
    return {};
  }

  // Works on the content folder, which the calling tests register with local_workspace beforehand.
  // The returned definition is the one from creation: options are added afterwards and are not in
  // it, so their ids must be fetched with option().
  workspace::PropertyDef property(const std::string& name, PropertyType kind,
                                  std::vector<std::string> options = {}) {
    auto made = folder_store::create_property_writer(access(), content.native(), WorkspaceChangeKind::Properties,
                                                     std::nullopt, name, name, kind, std::nullopt);
    EXPECT_TRUE(made) << made.error();
    for (const auto& option : options) {
      // The counter runs across all properties of a test and is padded to twelve digits, so the
      // first id ends in 000000000001, the second in 000000000002, and no two options share an id
      // even when their labels are equal.
      const std::string option_id = fmt::format("e9000000-0000-4000-8000-{:012}", ++options_made);
      auto added = folder_store::add_property_option_writer(access(), content.native(), WorkspaceChangeKind::Properties,
                                                            made->id, option, std::nullopt, option_id, std::nullopt);
      EXPECT_TRUE(added) << added.error();
      option_ids[name + "/" + option] = option_id;
    }
    return *made;
  }

  // The id of an option made by `property`, by property name and label.
  std::string option(const std::string& property_name, const std::string& label) {
    return option_ids.at(property_name + "/" + label);
  }

  // Reads the stored values of one file, keyed by property id, straight from the database. A
  // failed read is recorded as a test failure and gives an empty map, so the caller can go on
  // comparing.
  workspace::PropertyValueMap values_of(const std::string& path) {
    auto read = folder_store::with_workspace_reader(
        access(), content.native(), [&](sqlite::Database& db, const workspace::WorkspaceDescriptor& descriptor) {
          return workspace::read_all_file_property_values(db, descriptor, path);
        });
    EXPECT_TRUE(read) << read.error();
    return read ? *read : workspace::PropertyValueMap{};
  }

  // The default markdown holds a CRLF on purpose: a write that normalised line ends would change
  // the bytes and show up in the file comparison.
  json::Value write(const std::string& id, const std::string& title, json::Value properties = json::Value::array(),
                    const std::string& markdown = "# Page\r\ntext") {
    return ask(CaptureOp::Write,
               {{"folderId", id}, {"title", title}, {"markdown", markdown}, {"properties", std::move(properties)}});
  }

  CaptureHost host;
  int options_made = 0;
  // Keyed by property name and label joined with a slash, as in "Kind/A", because the same label
  // is used under several properties.
  std::map<std::string, std::string> option_ids;
  int started = 0;
  Status start_result;
};

TEST_F(CaptureHandler, PingProtocolAndPayloadErrorsAreReplies) {
  // The encoder writes v, id, ok, data in that order; the sorted keys here come from the parse in
  // ask(). The payload of a ping is ignored, whether object or null.
  EXPECT_EQ(ask(CaptureOp::Ping, {{"any", 1}}).dump(), R"({"data":{"app":"quorex","protocol":1},"id":"r","ok":true,"v":1})");
  EXPECT_EQ(ask(CaptureOp::Ping, nullptr)["data"], (json::Value{{"app", "quorex"}, {"protocol", 1}}));
  // The payload is malformed as well, yet the reply is about the protocol: the version is checked
  // before the payload is read, since another version may shape its payload differently.
  auto mismatch = ask(CaptureOp::Write, "not a payload", 2);
  EXPECT_EQ(mismatch["error"], (json::Value{{"code", "protocol"},
                                            {"message", "Capture protocol mismatch: host speaks 1, client sent 2"}}));
  auto bare = ask(CaptureOp::GetDestination, nullptr);
  EXPECT_EQ(bare["error"], (json::Value{{"code", "payload"},
                                        {"message", "invalid type: null, expected struct GetDestinationPayload"}}));
  EXPECT_FALSE(bare.contains("data"));
  // With no folder registered the list is an empty array, not null and not an error.
  EXPECT_EQ(ask(CaptureOp::ListDestinations, nullptr)["data"], json::Value::array());
}

TEST_F(CaptureHandler, DestinationsAreListedInPathOrderWithTheirProperties) {
  // The folders are registered in the order wb, content, wa, which differs from the expected path
  // order, so a list in registration order would fail.
  const fs::path b = folder("wb");
  const fs::path a = folder("wa");
  local_workspace(b);
  local_workspace(content);
  local_workspace(a);
  property("Kind", PropertyType::Select, {"A", "B"});
  property("Plain", PropertyType::Select);
  property("Labels", PropertyType::MultiSelect);

  auto listed = ask(CaptureOp::ListDestinations, {{"ignored", true}});
  ASSERT_TRUE(listed["ok"]);
  std::vector<std::string> paths;
  for (const auto& destination : listed["data"]) paths.push_back(destination["path"]);
  EXPECT_EQ(paths, (std::vector<std::string>{content.string(), a.string(), b.string()}));

  const std::string id = folder_id(content);
  // GetDestination reads only folderId here; the additional path key is accepted and has no
  // effect.
  auto got = ask(CaptureOp::GetDestination, {{"folderId", id}, {"path", "x"}});
  ASSERT_TRUE(got["ok"]) << got.dump();
  EXPECT_EQ(got["data"]["name"], "Projects");
  // A value that is not set is left out of the reply instead of being sent as null. The same goes
  // for the options of a select that has none, checked below.
  EXPECT_FALSE(got["data"].contains("icon"));
  std::map<std::string, json::Value> by_name;
  for (const auto& p : got["data"]["properties"]) by_name[p["name"]] = p;
  EXPECT_EQ(by_name["Kind"]["type"], "select");
  EXPECT_EQ(by_name["Kind"]["options"], (json::Value{{{"id", option("Kind", "A")}, {"name", "A"}},
                                                     {{"id", option("Kind", "B")}, {"name", "B"}}}));
  EXPECT_FALSE(by_name["Plain"].contains("options"));
  EXPECT_EQ(by_name["Labels"]["type"], "multiSelect");

  // Folder ids are compared case-sensitively: the same id in upper case is not found, and the
  // message repeats it as the client sent it.
  std::string upper = id;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto missing = ask(CaptureOp::GetDestination, {{"folderId", upper}});
  EXPECT_EQ(missing["error"],
            (json::Value{{"code", "destination"}, {"message", "Workspace Folder '" + upper + "' was not found"}}));
}

TEST_F(CaptureHandler, AWriteSavesTheNoteAndSetsEachPropertyByItsType) {
  local_workspace();
  const auto text = property("Source", PropertyType::Text);
  const auto url = property("Link", PropertyType::Url);
  const auto number = property("Score", PropertyType::Number);
  const auto flag = property("Read", PropertyType::Boolean);
  const auto date = property("Seen", PropertyType::Date);
  const auto select = property("Kind", PropertyType::Select, {"A", "B"});
  const auto multi = property("Labels", PropertyType::MultiSelect, {"A", "B"});
  const auto untouched = property("Other", PropertyType::Text);
  const std::string id = folder_id(content);

  // Besides one value for each writable kind, the list holds entries that must be passed over or
  // overridden: a number for the text property Other, an unknown property id, an unknown option
  // id, and a second value for Source, which wins over the first because entries are applied in
  // order.
  json::Value properties = json::Value::parse(R"([
      {"id":")" + text.id + R"(","value":{"type":"text","text":"web"}},
      {"id":")" + url.id + R"(","value":{"type":"text","text":"https://x.y/"}},
      {"id":")" + number.id + R"(","value":{"type":"number","number":3}},
      {"id":")" + flag.id + R"(","value":{"type":"boolean","boolean":true}},
      {"id":")" + date.id + R"(","value":{"type":"date","start":86400000,"end":172800000}},
      {"id":")" + select.id + R"(","value":{"type":"options","ids":["nope",")" + option("Kind", "B") + R"(",")" +
                                              option("Kind", "A") + R"("]}},
      {"id":")" + multi.id + R"(","value":{"type":"options","ids":[")" + option("Labels", "B") + R"(",")" +
                                              option("Labels", "A") + R"(",")" + option("Labels", "B") + R"("]}},
      {"id":")" + untouched.id + R"(","value":{"type":"number","number":1}},
      {"id":"unknown","value":{"type":"text","text":"x"}},
      {"id":")" + text.id + R"(","value":{"type":"text","text":"second"}}])");
  auto reply = write(id, "  Hello: World?  ", properties);
  ASSERT_TRUE(reply["ok"]) << reply.dump();
  const std::string path = (content / "Hello World.md").string();
  EXPECT_EQ(reply["data"]["filename"], "Hello World.md");
  EXPECT_EQ(reply["data"]["path"], path);
  EXPECT_EQ(reply["data"]["folderId"], id);
  EXPECT_EQ(reply["data"]["memberId"].get<std::string>().size(), 36u);
  // The markdown is stored byte for byte, with the CRLF intact.
  EXPECT_EQ(*read_whole_file(path), "# Page\r\ntext");

  auto values = values_of(path);
  EXPECT_EQ(values[text.id].valueText, "second");
  EXPECT_EQ(values[url.id].valueText, "https://x.y/");
  EXPECT_EQ(values[number.id].valueNumber, 3.0);
  EXPECT_EQ(values[flag.id].valueBoolean, true);
  EXPECT_EQ(values[date.id].valueDate, 86400000);
  EXPECT_EQ(values[date.id].valueDateEnd, 172800000);
  // The submitted ids were nope, B, A. The unknown one is dropped, and a single select then takes
  // the first that is left, which is B.
  EXPECT_EQ(values[select.id].selectedOptions, (std::vector<std::string>{option("Kind", "B")}));
  // The store keeps each option once, in the property's order.
  EXPECT_EQ(values[multi.id].selectedOptions, (std::vector<std::string>{option("Labels", "A"), option("Labels", "B")}));
  // A value whose kind does not fit the property is skipped without an error, and no empty value
  // is stored for it.
  EXPECT_EQ(values.count(untouched.id), 0u);
}

TEST_F(CaptureHandler, NotesNeverReplaceAnEntryAndTakeTheNextFreeName) {
  local_workspace();
  const std::string id = folder_id(content);
  std::ofstream(content / "Note.md") << "kept";
  std::ofstream(content / "Note (2).md") << "kept";
  // Differs from Other.md only in the case of its extension, so on a case-sensitive file system it
  // does not take the name and no number is added.
  std::ofstream(content / "Other.MD") << "kept";
  EXPECT_EQ(write(id, "Note")["data"]["filename"], "Note (3).md");
  EXPECT_EQ(write(id, "Other")["data"]["filename"], "Other.md");
  EXPECT_EQ(*read_whole_file(content / "Note.md"), "kept");

  // A name taken between the test and the creation: a dangling link is not seen by the test.
  fs::create_symlink(env.root() / "elsewhere", content / "Late.md");
  auto late = write(id, "Late", json::Value::array(), "");
  // The existence test follows the link, finds no target and calls the name free. Creation must
  // then refuse the link itself and move on to the next number. If it followed the link, the note
  // would land in elsewhere, outside the workspace folder, which the next check rules out.
  EXPECT_EQ(late["data"]["filename"], "Late (2).md");
  EXPECT_FALSE(fs::exists(env.root() / "elsewhere"));
  EXPECT_TRUE(fs::is_symlink(content / "Late.md"));
  EXPECT_EQ(*read_whole_file(content / "Late (2).md"), "");
}

TEST_F(CaptureHandler, APropertyThatFailsToCommitIsReportedWithTheSavedNote) {
  local_workspace();
  const auto calendar = property("When", PropertyType::Calendar);
  const auto text = property("Source", PropertyType::Text);
  const std::string id = folder_id(content);
  // The date 5 with no time flag is not a civil date, so the Calendar property refuses it. It
  // comes first in the list so that the text value after it shows that one failure does not stop
  // the remaining properties.
  auto reply = write(id, "Dated", json::Value::parse(R"([
      {"id":")" + calendar.id + R"(","value":{"type":"date","start":5}},
      {"id":")" + text.id + R"(","value":{"type":"text","text":"kept"}}])"));
  const std::string path = (content / "Dated.md").string();
  // The reply is an error although the note exists. Its message therefore gives the saved path, so
  // that the client does not take the note for lost and write it twice.
  EXPECT_EQ(reply["error"]["code"], "write");
  EXPECT_EQ(reply["error"]["message"], "note saved as " + path + ", but property " + calendar.id +
                                           " was not set: Untimed Calendar dates must use canonical UTC civil dates");
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(values_of(path)[text.id].valueText, "kept");
}

TEST_F(CaptureHandler, WriteFailuresNameTheirCause) {
  local_workspace();
  EXPECT_EQ(write("nope", "T")["error"],
            (json::Value{{"code", "write"}, {"message", "Workspace Folder 'nope' was not found"}}));
  // The title is missing, so the request fails while its payload is read and gets the code
  // payload. Failures after that point, such as an unknown folder, get the code write.
  EXPECT_EQ(ask(CaptureOp::Write, {{"folderId", "f"}})["error"]["code"], "payload");
  const std::string id = folder_id(content);
  // The id is fetched before the folder moves away. The folder is still known to the store
  // afterwards, so the message says unavailable and not that it was not found.
  fs::rename(content, env.root() / "moved");
  EXPECT_EQ(write(id, "T")["error"],
            (json::Value{{"code", "write"}, {"message", "Workspace Folder is unavailable: " + content.string()}}));
}

TEST_F(CaptureHandler, OpenStoresOnlyATargetInsideAListedFolder) {
  local_workspace();
  const std::string id = folder_id(content);
  const std::string inside = (content / "Page.md").string();
  const std::string outside = "Capture open target is not inside the Workspace Folder";
  struct Case {
    std::string folder;
    std::string path;
    std::string message;
  };
  // Refused in turn: an unknown folder, a relative path, the folder itself, a path that climbs out
  // through "..", a sibling whose name merely starts with the folder's path, an unrelated absolute
  // path, and a path with a NUL byte. The sibling shows that a plain prefix comparison is not
  // enough; a path separator has to follow.
  const std::vector<Case> refused = {
      {"other", inside, "Workspace Folder 'other' was not found"},
      {id, "Page.md", outside},
      {id, content.string(), outside},
      {id, (content / ".." / "x.md").string(), outside},
      {id, content.string() + "-other/x.md", outside},
      {id, "/etc/passwd", outside},
      {id, inside + std::string(1, '\0'), outside},
  };
  for (const auto& c : refused) {
    auto reply = ask(CaptureOp::Open, {{"folderId", c.folder}, {"path", c.path}});
    EXPECT_EQ(reply["error"], (json::Value{{"code", "open"}, {"message", c.message}})) << c.path;
  }
  // Refusal has to come before both side effects: no pending target is stored and the program is
  // not started.
  EXPECT_FALSE(fs::exists(*pending_capture_open_path()));
  EXPECT_EQ(started, 0);

  EXPECT_EQ(ask(CaptureOp::Open, {{"folderId", id}, {"path", inside}})["data"], (json::Value{{"opened", true}}));
  EXPECT_EQ(started, 1);
  // The target is read back from where the handler stored it. The request had no memberId, which
  // is kept as an empty string.
  EXPECT_EQ(*take_pending_capture_open(), (OpenPayload{id, "", inside}));

  // A failed start reaches the client with its message unchanged, under a request that would
  // otherwise succeed.
  start_result = fail("failed to launch Quorex: No such file or directory (os error 2)");
  EXPECT_EQ(ask(CaptureOp::Open, {{"folderId", id}, {"memberId", "m"}, {"path", inside}})["error"]["message"],
            "failed to launch Quorex: No such file or directory (os error 2)");
}

TEST(CapturePropertyTypes, NamesAndWritability) {
  EXPECT_EQ(capture_property_type_name(PropertyType::MultiSelect), "multiSelect");
  EXPECT_EQ(capture_property_type_name(PropertyType::Formula), "formula");
  for (auto type : {PropertyType::Relation, PropertyType::Rollup, PropertyType::Formula}) {
    EXPECT_FALSE(capture_property_writable(type));
  }
  EXPECT_TRUE(capture_property_writable(PropertyType::Boolean));
}

TEST(CaptureOptions, SubmittedIdsKeepOnlyThePropertysOptionsAndWiresNameThem) {
  workspace::PropertyDef tags;
  tags.type = PropertyType::Tags;
  tags.config.emplace();
  tags.config->options = {{"x", "Red", {}, {}, 0}, {"y", "Blue", {}, {}, 1}};
  const std::vector<std::string> submitted = {"y", "gone", "x", "y"};
  // The submitted order and the repeated y are kept. Removing duplicates is left to the store, and
  // cutting down to one option for a select happens elsewhere in the write.
  EXPECT_EQ(select_capture_option_ids(submitted, tags), (std::vector<std::string>{"y", "x", "y"}));
  // This definition has no config at all, which must count as having no options, so none of the
  // submitted ids remain.
  workspace::PropertyDef bare;
  bare.type = PropertyType::Select;
  EXPECT_TRUE(select_capture_option_ids(submitted, bare).empty());

  const auto wires = capture_option_wires(tags.config->options);
  ASSERT_EQ(wires.size(), 2u);
  EXPECT_EQ(wires[0].id + "=" + wires[0].name + "," + wires[1].id + "=" + wires[1].name, "x=Red,y=Blue");
  EXPECT_TRUE(capture_option_wires({}).empty());
}

struct StemCase {
  std::string title;
  std::string name;
};

// Despite its name, the function returns the stem together with the .md extension. Forbidden and
// control characters are removed, not replaced, and a title with nothing left becomes Untitled.
TEST(CaptureTitle, BecomesAFileName) {
  // The order of the steps shows in the cases. "Report ." keeps its space, because outer blanks
  // are trimmed before the final dot goes. Ten asterisks and 85 y give 80 y, because characters
  // are removed before the cut to 80. The cut counts characters and not bytes: 79 z and one é are
  // 80 characters but 81 bytes in UTF-8.
  const std::vector<StemCase> cases = {
      {"  Hello: World?  ", "Hello World.md"},
      {"...", "Untitled.md"},
      {"", "Untitled.md"},
      {" \t\u3000", "Untitled.md"},
      {"a/b\\c", "abc.md"},
      {"Report .", "Report .md"},
      {std::string(100, 'x'), std::string(80, 'x') + ".md"},
      {std::string(10, '*') + std::string(85, 'y'), std::string(80, 'y') + ".md"},
      {"\u00e9t\u00e9\u0085\x01", "\u00e9t\u00e9.md"},
      {std::string(79, 'z') + "\u00e9\u00e9", std::string(79, 'z') + "\u00e9.md"},
  };
  for (const auto& c : cases) EXPECT_EQ(capture_title_to_file_stem(c.title), c.name) << c.title;
}

}  // namespace
}  // namespace quorex::capture_host
