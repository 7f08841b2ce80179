#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "commands/directory_runtime_commands.h"
#include "support/temp_dir.h"
#include "commands/quoted_arguments.h"
#include "support/folder_store_app.h"

namespace quorex::commands {
namespace {

class PathArguments : public testing::FolderStoreApp {
 protected:
  void SetUp() override {
    FolderStoreApp::SetUp();
    app.app().manage(std::make_shared<directory_runtime::DirectoryRuntimeState>(directory_runtime_host(app.app())));
  }
};

std::string json_text(const std::string& text) { return nlohmann::json(text).dump(); }

// A call of `command` whose path argument is `path`, with the other arguments it needs.
std::string body_of(const std::string& command, const std::string& path) {
  const std::string p = json_text(path);
  if (command == "check_conflicts_cmd") return R"({"sources":[)" + p + R"(],"destDir":)" + p + "}";
  if (command == "get_paths_link_info_cmd") return R"({"paths":[)" + p + "]}";
  if (command == "copy_files_cmd") return R"({"sources":[)" + p + R"(],"destDir":"/","conflictResolution":"rename"})";
  if (command == "write_text_file_cmd") return R"({"path":)" + p + R"(,"content":"x"})";
  if (command == "get_folder_thumbnail_cmd") return R"({"path":)" + p + R"(,"size":64,"format":"png","quality":80})";
  return R"({"path":)" + p + "}";
}

TEST_F(PathArguments, RelativePathsAndNulBytesAreRefusedBeforeTheCoreLooksAtTheDisk) {
  for (const char* command : {"open_directory_cmd", "get_folder_stats_cmd", "get_folder_counts_cmd", "get_folder_thumbnail_cmd", "inspect_portable_workspace_cmd",
                              "copy_files_cmd"}) {
    for (const char* relative : {".", "..", "notes.txt"}) {
      EXPECT_EQ(call(command, body_of(command, relative)), std::string("error: Path is not absolute: ") + relative)
          << command;
    }
    EXPECT_EQ(call(command, body_of(command, std::string("/tmp\0/x", 7))), "error: Path contains a NUL byte")
        << command;
  }
}

// The write targets of an extraction, a compress and an image import: a relative one would
// land in the core's working folder or above it.
TEST_F(PathArguments, RelativeWriteTargetsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* command;
    const char* body;  // "{}" is the path tried
  };
  const Case cases[] = {
      {"extract_archive_cmd", R"({"archivePath":"/nowhere/a.zip","destPath":{}})"},
      {"extract_archive_cmd", R"({"archivePath":{},"destPath":"/nowhere/out"})"},
      {"compress_cmd", R"({"paths":["/nowhere/a"],"outputPath":{},"format":"zip"})"},
      {"compress_cmd", R"({"paths":[{}],"outputPath":"/nowhere/a.zip","format":"zip"})"},
      {"save_external_image_bytes_cmd", R"({"destDir":{},"content":[1,2,3]})"},
      {"download_external_image_cmd", R"({"destDir":{},"url":"http://127.0.0.1:9/a.png"})"},
  };
  for (const auto& c : cases) {
    for (const char* relative : {".", "..", "outrel", "rel.zip"}) {
      std::string body = c.body;
      body.replace(body.find("{}"), 2, json_text(relative));
      EXPECT_EQ(call(c.command, body), std::string("error: Path is not absolute: ") + relative) << c.command << " " << body;
    }
  }
}

TEST_F(PathArguments, TypedAndListedPathsNeverNameSomethingInTheCoresWorkingFolder) {
  for (const char* typed : {".", ".."}) {
    EXPECT_EQ(call("resolve_explorer_directory_cmd", body_of("resolve_explorer_directory_cmd", typed)),
              "error: Directory does not exist")
        << typed;
  }
  EXPECT_EQ(call("check_conflicts_cmd", body_of("check_conflicts_cmd", std::string("/tmp\0/x", 7))),
            "error: Path contains a NUL byte");
}

TEST_F(PathArguments, LinkInfoRefusesANulByteAndAnswersNoLinkForARelativePath) {
  EXPECT_EQ(call("get_paths_link_info_cmd", body_of("get_paths_link_info_cmd", std::string("/tmp\0/x", 7))),
            "error: Path contains a NUL byte");
  EXPECT_EQ(call("get_paths_link_info_cmd", body_of("get_paths_link_info_cmd", ".")), R"({".":{"is_symlink":false,"symlink_target":null,"symlink_broken":false}})");
}

TEST_F(PathArguments, AnErrorQuotesALongArgumentCutShort) {
  const std::string tail(100'000, 'x');
  const std::string relative = "missing-" + tail;
  const std::string absolute = "/missing/" + tail;
  struct Case {
    const char* command;
    const std::string& path;
  };
  for (const Case& c : {Case{"read_directory", relative}, Case{"stat_file_cmd", relative},
                        Case{"get_folder_stats_cmd", relative}, Case{"copy_files_cmd", relative},
                        Case{"write_text_file_cmd", absolute}, Case{"create_directory_cmd", absolute}}) {
    const std::string answer = call(c.command, body_of(c.command, c.path));
    EXPECT_LT(answer.size(), 1'000u) << c.command << ": " << answer.substr(0, 300);
    EXPECT_NE(answer.find(shorten_quoted(c.path)), std::string::npos) << c.command << ": " << answer.substr(0, 300);
  }
}

// The rows of a copy, a move, a link or a rename answer within a bound for a path of 100,000
// characters: no row's error quotes it whole.
TEST_F(PathArguments, AFailedRowNeverQuotesALongPathWhole) {
  const std::string absolute = "/missing/" + std::string(100'000, 'x');
  const std::string p = json_text(absolute);
  for (const auto& [command, body] : std::vector<std::pair<std::string, std::string>>{
           {"copy_files_cmd", R"({"sources":[)" + p + R"(],"destDir":"/tmp","conflictResolution":"rename"})"},
           {"symlink_files_cmd", R"({"sources":[)" + p + R"(],"destDir":"/tmp","conflictResolution":"rename"})"},
           {"bulk_rename_paths_cmd", R"({"paths":[{"source":)" + p + R"(,"destination":"/tmp/x"}]})"}}) {
    const std::string answer = call(command, body);
    auto reply = nlohmann::json::parse(answer, nullptr, false);
    if (reply.is_discarded()) {
      EXPECT_LT(answer.size(), 1'000u) << command << ": " << answer.substr(0, 300);
      continue;
    }
    const std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& value) {
      if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
          if (key == "error" && item.is_string()) {
            EXPECT_LT(item.get_ref<const std::string&>().size(), 1'000u) << command;
          } else {
            walk(item);
          }
        }
      } else if (value.is_array()) {
        for (const auto& item : value) walk(item);
      }
    };
    walk(reply);
  }
}

// Whatever row of a reply quotes a long argument in its error has the quote cut; the row's own
// paths, and every other text, stay whole.
TEST(ShortenQuoted, ARowsErrorInAReplyIsCutAndItsPathsStayWhole) {
  const std::string path = "/missing/" + std::string(100'000, 'x');
  std::string seen;
  auto channel = shortening_quotes(shell::ReplyChannel([&](shell::Reply reply) { seen = reply.text; }), {path});
  nlohmann::ordered_json rows = nlohmann::ordered_json::array(
      {{{"source", path}, {"destination", "/tmp/é"}, {"success", false}, {"error", "Move failed: " + path + ": gone"}},
       {{"source", "/a"}, {"destination", "/b"}, {"success", true}, {"error", nullptr}}});
  channel.json(rows.dump());
  nlohmann::ordered_json expected = rows;
  expected[0]["error"] = "Move failed: " + shorten_quoted(path) + ": gone";
  EXPECT_EQ(seen, expected.dump());

  std::string plain;
  auto untouched = shortening_quotes(shell::ReplyChannel([&](shell::Reply reply) { plain = reply.text; }), {path});
  untouched.json(R"({"path":")" + path + R"(","size":1.5})");
  EXPECT_EQ(plain, R"({"path":")" + path + R"(","size":1.5})");
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A name as old archives and shares leave it: Latin-1, not UTF-8.
TEST_F(PathArguments, ANameThatIsNotUtf8IsListedWithItsBytesAndTakenWholeByEveryPathArgument) {
  testing::TempDir dir;
  const std::string folder = dir.path().string();
  const std::string bytes = folder + "/caf\xe9.txt";
  const std::string text = folder + "/caf\xef\xbf\xbd.txt";
  const std::string encoded = folder + "/caf%E9.txt";
  std::ofstream(bytes, std::ios::binary) << "latin";
  std::filesystem::create_directory(folder + "/dest");

  const std::string entry = call("get_path_entry_cmd", R"({"path":)" + json_text(text) + R"(,"pathEncoded":)" + json_text(encoded) + "}");
  EXPECT_NE(entry.find(R"("path":)" + json_text(text) + R"(,"path_encoded":)" + json_text(encoded)), std::string::npos) << entry;

  struct Case {
    const char* command;
    std::string body;
    std::string answer;
  };
  const std::string sources = R"({"sources":[)" + json_text(text) + R"(],"sourcesEncoded":[)" + json_text(encoded) + "]";
  for (const Case& c : {
           Case{"read_text_file_cmd", R"({"path":)" + json_text(text) + R"(,"pathEncoded":)" + json_text(encoded) + "}", "\"latin\""},
           Case{"copy_files_cmd", sources + R"(,"destDir":)" + json_text(folder + "/dest") + R"(,"conflictResolution":"rename"})", ""},
           Case{"read_text_file_cmd", R"({"path":)" + json_text(text) + R"(,"pathEncoded":)" + json_text(folder + "/cafe.txt") + "}",
                "error: invalid args `path` for command `read_text_file_cmd`: pathEncoded does not name the path " + text},
           Case{"copy_files_cmd", R"({"sources":[)" + json_text(text) + R"(],"sourcesEncoded":[],"destDir":"/","conflictResolution":"rename"})",
                "error: invalid args `sources` for command `copy_files_cmd`: sourcesEncoded must be a list as long as sources"},
       }) {
    const std::string answer = call(c.command, c.body);
    if (c.answer.empty()) {
      EXPECT_NE(answer.find(R"("success":true)"), std::string::npos) << c.command << ": " << answer;
    } else {
      EXPECT_EQ(answer, c.answer) << c.command;
    }
  }
  EXPECT_EQ(file_bytes(folder + "/dest/caf\xe9.txt"), "latin");

  folder_store::mark_folder_store_ready(*store);
  const std::string renamed = call("rename_path_cmd", R"({"path":)" + json_text(text) + R"(,"pathEncoded":)" + json_text(encoded) + R"(,"newName":"cafe.txt"})");
  EXPECT_EQ(renamed.find("error"), std::string::npos) << renamed;
  EXPECT_EQ(file_bytes(folder + "/cafe.txt"), "latin");
  EXPECT_FALSE(std::filesystem::exists(bytes));
}

TEST(ShortenQuoted, CutsAfterTheLimitOnACharacterBoundary) {
  EXPECT_EQ(shorten_quoted(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(shorten_quoted(std::string(201, 'a')), std::string(200, 'a') + "…");
  std::string accented;
  for (int i = 0; i < 201; ++i) accented += "é";
  std::string kept;
  for (int i = 0; i < 200; ++i) kept += "é";
  EXPECT_EQ(shorten_quoted(accented), kept + "…");
  EXPECT_EQ(shorten_quoted_arguments("Failed at '" + accented + "': gone", {accented}), "Failed at '" + kept + "…': gone");
}

}  // namespace
}  // namespace quorex::commands
