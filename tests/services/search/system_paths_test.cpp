/*
 * Checks with one table which paths a search leaves out as system folders, with and without a home
 * folder given.
 */
#include "services/search/system_paths.h"

#include <gtest/gtest.h>

namespace quorex::search {
namespace {

// C:\Windows and /proc themselves pass, while what lies below them is skipped; Windows names need
// backslashes. Names in the home folder count directly below it, whatever their case and with or
// without a final slash on the root. Whole names are compared there, so .Trash-1000 and
// /home/annex do not match.
TEST(SystemPaths, CaseTable) {
  struct Case {
    const char* path;
    std::optional<std::string_view> root;
    bool skipped;
  } cases[] = {
      {"C:\\Windows\\System32", std::nullopt, true},
      {"D:\\Code\\Windows\\src", std::nullopt, true},
      {"C:\\Program Files (x86)\\Steam", std::nullopt, true},
      {"C:\\Windows", std::nullopt, false},
      {"C:/Windows/System32", std::nullopt, false},
      {"/proc/1/status", std::nullopt, true},
      {"/proc", std::nullopt, false},
      {"/home/ann/AppData/Roaming", "/home/ann", true},
      {"/home/ann/.cache/pip", "/home/ann", true},
      {"/home/ann/.LOCAL", "/home/ann/", true},
      {"/home/ann/.Trash", "/home/ann", true},
      {"/home/ann/.Trash-1000", "/home/ann", false},
      {"/home/ann/Documents/AppData", "/home/ann", false},
      {"/home/ann/.config", "/home/ann", false},
      {"/home/ann", "/home/ann", false},
      {"/home/annex/.cache", "/home/ann", false},
      {"/home/ann/AppData", std::nullopt, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_skipped_system_path(c.path, c.root), c.skipped) << c.path;
}

}  // namespace
}  // namespace quorex::search
