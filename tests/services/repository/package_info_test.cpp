/*
 * Writes a package.json into a temporary folder, asks for the package summary and compares the
 * outcome as one string. The table fixes which contents are tolerated and which stop the reading,
 * with exact error texts and positions. The tests after it cover paths that lead to no file and
 * things of that name that are no regular file.
 */
#include "services/repository/package_info.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/fifo.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::repository {
namespace {

// A successful call that found no package is written as "null", so null stands for no answer and
// not for a failure, which carries the "error: " prefix.
std::string answer(const std::string& folder) {
  auto info = get_package_info(folder);
  if (!info) return "error: " + info.error();
  auto text = json::to_json(*info);
  return text ? *text : "unwritable";
}

struct PackageCase {
  std::string content;
  std::string expected;
};

class PackageJson : public ::testing::TestWithParam<PackageCase> {};

TEST_P(PackageJson, Answers) {
  testing::TempDir dir;
  testing::write_text(dir.path() / "package.json", GetParam().content);
  EXPECT_EQ(answer(dir.path().string()), GetParam().expected);
}

// A level opens with the 5 characters {"a": and closes with one brace, so depth 2 gives
// {"a":{"a":1}}.
std::string nested_objects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  return text + "1" + std::string(static_cast<std::size_t>(depth), '}');
}

// The answer for a readable object without usable fields: missing texts become null, missing
// scripts an empty list and missing dependency maps a count of 0.
const std::string kEmpty =
    R"({"name":null,"version":null,"description":null,"scripts":[],"dependencies_count":0,"dev_dependencies_count":0})";

// Script names come out sorted, and "a" in both dependency maps counts in each. The bytes are
// checked as UTF-8 before parsing, so the bad byte at index 12 is a read error with an index, not
// a parse error with line and column. In the nested case 127 levels take 127 * 5 = 635 characters,
// and the 128th brace, at column 636, breaks the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackageJson,
    ::testing::Values(
        PackageCase{"{}", kEmpty},
        PackageCase{" \t\r\n{}\n", kEmpty},
        PackageCase{R"({"name":"app","version":"1.2.3","description":"d","scripts":{"test":"t","build":"b","dev":"v"},
                     "dependencies":{"a":"1","b":"2"},"devDependencies":{"a":"1"}})",
                    R"({"name":"app","version":"1.2.3","description":"d","scripts":["build","dev","test"],)"
                    R"("dependencies_count":2,"dev_dependencies_count":1})"},
        // Values of the wrong kind count as absent.
        PackageCase{R"({"name":5,"version":["x"],"scripts":["a"],"dependencies":["a","b"],"devDependencies":null})",
                    kEmpty},
        // A repeated top-level key keeps its later value.
        PackageCase{R"({"name":"a","name":"b"})",
                    R"({"name":"b","version":null,"description":null,"scripts":[],"dependencies_count":0,)"
                    R"("dev_dependencies_count":0})"},
        PackageCase{"[1]", "error: Failed to parse package.json: invalid type: sequence, expected a map at line 1 column 0"},
        PackageCase{"\"x\"",
                    "error: Failed to parse package.json: invalid type: string \"x\", expected a map at line 1 column 3"},
        PackageCase{"{}\n{}", "error: Failed to parse package.json: trailing characters at line 2 column 1"},
        PackageCase{"{\"a\":}", "error: Failed to parse package.json: expected value at line 1 column 6"},
        // A byte-order mark is not skipped.
        PackageCase{"\xEF\xBB\xBF{}", "error: Failed to parse package.json: expected value at line 1 column 1"},
        PackageCase{"{\"name\":\"caf\xE9\"}",
                    "error: Failed to read package.json: invalid utf-8 sequence of 1 bytes from index 12"},
        PackageCase{nested_objects(200),
                    "error: Failed to parse package.json: recursion limit exceeded at line 1 column 636"}));

TEST(PackageInfo, AFolderWithoutTheFileOrWithAnUnusablePathAnswersNull) {
  testing::TempDir dir;
  EXPECT_EQ(answer(dir.path().string()), "null");
  EXPECT_EQ(answer("relative/folder"), "null");
  // The file now exists, so a path cut short at the NUL would find it and answer with kEmpty
  // instead of null.
  testing::write_text(dir.path() / "package.json", "{}");
  EXPECT_EQ(answer(dir.path().string() + std::string(1, '\0') + "x"), "null");
}

TEST(PackageInfo, AFolderOrAPipeOfThatNameIsUnreadableAtOnce) {
  testing::TempDir dir;
  // The subfolder keeps this folder called package.json apart from the pipe of the same name made
  // below.
  std::filesystem::create_directories(dir.path() / "sub" / "package.json");
  EXPECT_EQ(answer((dir.path() / "sub").string()),
            "error: Failed to read package.json: Is a directory (os error 21)");
  testing::Fifo fifo(dir.path() / "package.json");
  std::string answered;
  // Opening a pipe for reading normally blocks until a writer appears, so its kind has to be
  // noticed without such an open. The time limit turns a hang into a failed test.
  EXPECT_TRUE(testing::finishes_within(fifo, [&] { answered = answer(dir.path().string()); },
                                       std::chrono::seconds(2)));
  EXPECT_EQ(answered, "error: Failed to read package.json: not a regular file (a named pipe)");
}

}  // namespace
}  // namespace quorex::repository
