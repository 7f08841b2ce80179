/*
 * Covers two kinds of search matcher: one judges file names, the other looks through a file for
 * its first matching line. Both are built from a text, a mode and a case flag, and building fails
 * with a message when the pattern is malformed. A content search ends in one of three ways that
 * the tests keep apart: a failure when the path cannot be searched, no hit, or a line number
 * counted from 1 with the text of that line.
 */
#include "services/search/matchers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/fifo.h"
#include "support/temp_dir.h"

namespace quorex::search {
namespace {

namespace fs = std::filesystem;

std::string name_result(const std::string& text, SearchMode mode, bool cs, const std::string& name) {
  auto m = build_name_matcher(text, mode, cs);
  if (!m) return "error: " + m.error();
  return name_matches(*m, name) ? "match" : "no";
}

// Case folding goes beyond ASCII, as ÉTÉ finds été, and ? takes one character and not one byte,
// since é is two bytes in UTF-8. A leading dot is nothing special to *, and a dot in a glob stands
// for itself. The regex error shows the (?i) that is put in front of the pattern when case is
// ignored.
TEST(NameMatcher, CaseTable) {
  struct Case {
    std::string text;
    SearchMode mode;
    bool cs;
    std::string name;
    std::string result;
  } cases[] = {
      {"REPORT", SearchMode::Simple, false, "Annual report.pdf", "match"},
      {"REPORT", SearchMode::Simple, true, "Annual report.pdf", "no"},
      {"ÉTÉ", SearchMode::Simple, false, "l'été.txt", "match"},
      {"*.JPG", SearchMode::Glob, false, "a.jpg", "match"},
      {"*.JPG", SearchMode::Glob, false, "B.JPG", "match"},
      {"*.JPG", SearchMode::Glob, true, "a.jpg", "no"},
      {"*.JPG", SearchMode::Glob, true, "B.JPG", "match"},
      {"*rc", SearchMode::Glob, false, ".bashrc", "match"},
      {"?.txt", SearchMode::Glob, false, "é.txt", "match"},
      {"[!a-c]x", SearchMode::Glob, false, "dx", "match"},
      {"[!a-c]x", SearchMode::Glob, false, "bx", "no"},
      {"a.b", SearchMode::Glob, false, "axb", "no"},
      {"[", SearchMode::Glob, false, "x", "error: Invalid glob pattern: unclosed character class; missing ']'"},
      {"^a", SearchMode::Regex, false, "Apple.txt", "match"},
      {"^a", SearchMode::Regex, true, "Apple.txt", "no"},
      {"(", SearchMode::Regex, false, "x", "error: Invalid regex pattern: missing ): (?i)("},
  };
  for (const Case& c : cases) EXPECT_EQ(name_result(c.text, c.mode, c.cs, c.name), c.result) << c.text << " " << c.name;
}

TEST(ContentMatcher, RefusesBadPatternWithEngineTextAlone) {
  auto m = build_content_matcher("(", SearchMode::Regex, false);
  ASSERT_FALSE(m);
  // Case is ignored here too, yet the message shows the pattern as typed, without (?i) and without
  // the "Invalid regex pattern" prefix of the name matcher.
  EXPECT_EQ(m.error(), "missing ): (");
}

// The limit is 240 characters, not bytes: 240 times é is 480 bytes and stays whole, while 241
// letters are cut to 240 plus an ellipsis. A final newline is taken off before a carriage return,
// so "abc\n\r" loses just the return. A byte that is not valid UTF-8 becomes U+FFFD.
TEST(ContentPreview, ReceiverKeepsFirstLine) {
  struct Case {
    std::string line;
    std::string preview;
  } cases[] = {
      {"abc\r\n", "abc"},
      {"abc\n\r", "abc\n"},
      {"", ""},
      {std::string(240, 'a'), std::string(240, 'a')},
      {std::string(241, 'a'), std::string(240, 'a') + "…"},
      {[] { std::string s; for (int i = 0; i < 240; ++i) s += "é"; return s; }(),
       [] { std::string s; for (int i = 0; i < 240; ++i) s += "é"; return s; }()},
      {"a\xFFz", "a\xEF\xBF\xBDz"},
  };
  for (const Case& c : cases) {
    ContentMatchPreview receiver;
    EXPECT_FALSE(receive_content_match(receiver, c.line, 7));
    // An empty line gives an empty preview, so found, not the text, tells whether there was a hit.
    EXPECT_TRUE(receiver.found);
    EXPECT_EQ(receiver.preview, c.preview);
    EXPECT_EQ(receiver.line_number, 7u);
    // A later call must leave the kept line and its number alone.
    EXPECT_FALSE(receive_content_match(receiver, "later", 9));
    EXPECT_EQ(receiver.line_number, 7u);
  }
}

TEST(ContentSearch, FileCases) {
  // Lines are matched one at a time, so b\s*c cannot reach over a newline. A byte-order mark is
  // dealt with first: the zero bytes of UTF-16 do not end the search as the NUL in plain text
  // does, and ^ matches right after the UTF-8 mark. The lengths 12, 14 and 6 are spelled out
  // because a string built from the literal alone would end at its first NUL. In the invalid UTF-8
  // case the literal is split because c and d would continue the hex escape.
  struct Case {
    std::string name;
    std::string bytes;
    std::string text;
    SearchMode mode;
    std::string result;  // "line:text", "none" or "failure"
  } cases[] = {
      {"third line", "one\ntwo\nabc here\nabc again\n", "abc", SearchMode::Simple, "3:abc here"},
      {"crlf", "x\r\nabc\r\n", "ABC", SearchMode::Simple, "2:abc"},
      {"literal dot", "axb\na.b\n", "a.b", SearchMode::Simple, "2:a.b"},
      {"no match spans lines", "ab\ncd\n", "b\\s*c", SearchMode::Regex, "none"},
      {"line anchors", "xa\nab\n", "^a", SearchMode::Regex, "2:ab"},
      {"NUL before the match", std::string("bin\0ary abc\n", 12), "abc", SearchMode::Simple, "none"},
      {"no newline at end", "zz\nlast abc", "abc", SearchMode::Simple, "2:last abc"},
      {"utf-16le with bom", std::string("\xFF\xFE" "h\0i\0\n\0\xE9\0t\0\xE9\0", 14), "ÉTÉ", SearchMode::Simple,
       "2:été"},
      {"utf-16be with bom", std::string("\xFE\xFF\0h\0i", 6), "hi", SearchMode::Simple, "1:hi"},
      {"utf-8 bom", "\xEF\xBB\xBFhello\n", "^hello", SearchMode::Regex, "1:hello"},
      {"invalid utf-8 in the line", "ab\xFF" "cd\n", "cd", SearchMode::Simple, "1:ab\xEF\xBF\xBD" "cd"},
      {"empty file", "", "^", SearchMode::Regex, "none"},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    const fs::path path = dir.path() / "f";
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the search opens the file; trunc clears what the case before left.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    auto m = build_content_matcher(c.text, c.mode, false);
    ASSERT_TRUE(m) << m.error();
    auto r = search_file_content(*m, path.string());
    // The outer test is for failure, the inner one for a search that ran and found nothing.
    std::string shown = !r ? "failure" : !*r ? "none" : std::to_string((*r)->line) + ":" + (*r)->text;
    EXPECT_EQ(shown, c.result) << c.name;
  }
}

TEST(ContentSearch, LongFileAcrossBuffers) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "big";
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 200000; ++i) out << "line number " << i << "\n";
    out << "the needle\n";
  }
  auto m = build_content_matcher("needle", SearchMode::Simple, true);
  auto r = search_file_content(*m, path.string());
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((*r)->line, 200001u);
  EXPECT_EQ((*r)->text, "the needle");
}

TEST(ContentSearch, PassesOverWhatIsNoRegularFile) {
  testing::TempDir dir;
  testing::Fifo fifo(dir.path() / "pipe");
  auto m = build_content_matcher("x", SearchMode::Simple, true);
  bool failed = false;
  // A plain open of a pipe without a writer would block, so the search has two seconds to report
  // its failure.
  EXPECT_TRUE(testing::finishes_within(
      fifo, [&] { failed = !search_file_content(*m, fifo.path().string()); }, std::chrono::milliseconds(2000)));
  EXPECT_TRUE(failed);
  fs::create_directory(dir.path() / "d.app");
  EXPECT_FALSE(search_file_content(*m, (dir.path() / "d.app").string()));
  fs::create_symlink(dir.path() / "pipe", dir.path() / "link");
  // A link to the pipe has to fail just like the pipe; there is no time limit around this call, so
  // a blocking open would hang the test.
  EXPECT_FALSE(search_file_content(*m, (dir.path() / "link").string()));
}

}  // namespace
}  // namespace quorex::search
