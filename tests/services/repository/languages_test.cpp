/*
 * Checks how the bytes of a folder's files add up per language: first the lookup table and the
 * share arithmetic alone, then whole walks over small trees written to disk. The walk tests turn a
 * result into one line of text, so a single string comparison covers names, byte counts, order and
 * total. What a file contains plays no part in the expected numbers, just its length, its name and
 * where it lies.
 */
#include "services/repository/languages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "support/home_env.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::repository {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

// name:bytes pairs, largest first.
std::string shown(const RepoLanguages& languages) {
  std::string out;
  for (const auto& l : languages.languages) out += l.name + ":" + std::to_string(l.bytes) + " ";
  return out + "total " + std::to_string(languages.total_bytes);
}

// The prefix keeps a refused path apart from a walk that found nothing, which succeeds and reads
// "total 0".
std::string walked(const fs::path& folder) {
  auto languages = get_repo_languages(folder.string());
  return languages ? shown(*languages) : "error: " + languages.error();
}

TEST(LanguageTable, ExtensionsAndColours) {
  struct Case {
    std::string extension;
    std::optional<std::string_view> language;
  };
  for (const auto& c : std::vector<Case>{{"js", "JavaScript"}, {"tsx", "TypeScript"}, {"h", "C"}, {"hpp", "C++"},
                                         {"dockerfile", "Dockerfile"}, {"makefile", "Makefile"}, {"v", "V"},
                                         {"wasm", "WebAssembly"}, {"gz", std::nullopt}, {"JS", std::nullopt},
                                         {"", std::nullopt}}) {
    EXPECT_EQ(language_of_extension(c.extension), c.language) << c.extension;
  }
  EXPECT_EQ(language_color("Markdown"), "#083fa1");
  EXPECT_EQ(language_color("markdown"), "#8b8b8b");
  EXPECT_EQ(language_color("Markdown "), "#8b8b8b");
  EXPECT_EQ(language_color("Other"), "#8b8b8b");
  EXPECT_EQ(language_color("Protocol Buffers"), "#416283");
}

TEST(LanguageTable, SharesOfATotal) {
  EXPECT_EQ(language_stats_entry("Rust", 7, 7), (LanguageStats{"Rust", 7, 100.0, "#dea584"}));
  // 1 of 4 bytes is 100 * 1 / 4 = 25 percent.
  EXPECT_EQ(language_stats_entry("Go", 1, 4).percentage, 25.0);
  // Nothing counted: a share of 0, never NaN.
  EXPECT_EQ(language_stats_entry("Go", 0, 0).percentage, 0.0);
}

class Languages : public ::testing::Test {
 protected:
  void file(const std::string& relative, std::size_t bytes) { write_text(dir.path() / relative, std::string(bytes, 'x')); }
  testing::HomeEnv env;
  testing::TempDir dir;
};

TEST_F(Languages, CountsFilesByExtensionOnly) {
  // A bare Dockerfile or Makefile has no extension, so the table's entries for those words are not
  // reached; gz is an extension without a language.
  for (const char* name : {"README", "Dockerfile", "Makefile", ".gitignore", ".eslintrc", "archive.tar.gz"}) {
    file(name, 10);
  }
  EXPECT_EQ(walked(dir.path()), "total 0");
  file("build.dockerfile", 3);
  file("main.C", 5);
  file("x.H", 2);
  file("empty.rs", 0);
  file("src/lib.RS", 4);
  file(".hidden/skip.rs", 100);
  // C is 5 + 2 from main.C and x.H, the empty Rust file adds nothing to the 4 of lib.RS, and the
  // 100 bytes below the hidden folder are left out: 7 + 4 + 3 = 14.
  EXPECT_EQ(walked(dir.path()), "C:7 Rust:4 Dockerfile:3 total 14");
}

TEST_F(Languages, GitIgnoreCountsOnlyInsideARepositoryAndDotIgnoreEverywhere) {
  const auto plain = dir.path() / "plain";
  const auto repo = dir.path() / "repo";
  // Both trees get the same files and rules, so the .git folder added to repo afterwards explains
  // the different totals.
  for (const auto& root : {plain, repo}) {
    write_text(root / ".gitignore", "node_modules/\nnested/\n");
    write_text(root / ".ignore", "*.gen.js\n");
    write_text(root / "node_modules" / "dep.js", std::string(50, 'x'));
    write_text(root / "app.gen.js", std::string(20, 'x'));
    write_text(root / "app.js", std::string(5, 'x'));
  }
  fs::create_directories(repo / ".git");
  write_text(repo / ".git" / "config.json", "{}");
  // Without .git the node_modules/ rule is not applied, so 50 + 5 remain once .ignore has removed
  // app.gen.js. In repo the 50 go as well.
  EXPECT_EQ(walked(plain), "JavaScript:55 total 55");
  EXPECT_EQ(walked(repo), "JavaScript:5 total 5");
  // The ignore files of the folders above apply below a subfolder; the .git folder counts nothing.
  write_text(repo / "node_modules" / "nested" / "x.py", "print()");
  // The starting folder itself matches node_modules/ and is walked all the same. The nested/ rule
  // from the folder above still drops x.py, which leaves the 50 bytes of dep.js.
  EXPECT_EQ(walked(repo / "node_modules"), "JavaScript:50 total 50");
  EXPECT_EQ(walked(repo / ".git"), "total 0");
}

TEST_F(Languages, TwelveLanguagesPoolTheTwoSmallestAsOther) {
  const std::vector<std::string> extensions{"js", "ts", "py", "rs", "go", "c", "cpp", "java", "rb", "php", "sh", "md"};
  // Sizes fall from 100 for js to 90 for sh and 89 for md. They all differ, so the order of the
  // result and the two languages pooled are fixed.
  for (std::size_t i = 0; i < extensions.size(); ++i) file("f." + extensions[i], 100 - i);
  auto twelve = get_repo_languages(dir.path().string());
  ASSERT_TRUE(twelve);
  ASSERT_EQ(twelve->languages.size(), 11u);
  // Other stays last although its 179 bytes exceed JavaScript's 100. Building the expected entry
  // with the same function and total lets the percentages be compared exactly.
  EXPECT_EQ(twelve->languages.back(), language_stats_entry("Other", 89 + 90, twelve->total_bytes));
  EXPECT_EQ(twelve->languages.front().name, "JavaScript");
  // The 0.0 makes the running sum a double; with a plain 0 the sum would be cut to an int at each
  // step.
  const double sum = std::accumulate(twelve->languages.begin(), twelve->languages.end(), 0.0,
                                     [](double s, const LanguageStats& l) { return s + l.percentage; });
  EXPECT_NEAR(sum, 100.0, 1e-9);
  EXPECT_EQ(*json::to_json(LanguageStats{"Go", 3, 37.5, "#00add8"}),
            R"({"name":"Go","bytes":3,"percentage":37.5,"color":"#00add8"})");

  fs::remove(dir.path() / "f.sh");
  fs::remove(dir.path() / "f.md");
  auto ten = get_repo_languages(dir.path().string());
  // Ten languages fit without pooling, so each keeps its own entry.
  ASSERT_EQ(ten->languages.size(), 10u);
  EXPECT_NE(ten->languages.back().name, "Other");
}

TEST_F(Languages, AnythingButAFolderIsRefused) {
  file("f.rs", 1);
  const std::string refused = "error: Path does not exist or is not a directory";
  EXPECT_EQ(walked(dir.path() / "f.rs"), refused);
  EXPECT_EQ(walked(dir.path() / "missing"), refused);
  // Dropping the 7 characters of "error: " leaves the bare message that the function itself
  // returns.
  EXPECT_EQ(get_repo_languages("relative").error(), refused.substr(7));
  // A NUL follows a valid folder name here. A C call would stop at it and find the folder, so the
  // refusal depends on looking at the whole string.
  EXPECT_EQ(get_repo_languages(dir.path().string() + std::string(1, '\0')).error(), refused.substr(7));
  // A link to a folder is accepted as the start. It lies beside the temporary folder, not in it,
  // so the walk does not meet it and it is removed by hand.
  fs::create_directory_symlink(dir.path(), dir.path().parent_path() / (dir.path().filename().string() + "-link"));
  EXPECT_EQ(walked(dir.path().parent_path() / (dir.path().filename().string() + "-link")), "Rust:1 total 1");
  fs::remove(dir.path().parent_path() / (dir.path().filename().string() + "-link"));
}

}  // namespace
}  // namespace quorex::repository
