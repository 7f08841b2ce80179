/*
 * Feeds hand-built platform notifications to map_folder_watch_notification and compares the result
 * with the exact list of events expected for one watched folder. Small helpers build both sides,
 * the raw notification and the events, with unused fields left empty. One notification may give no
 * event, one or several, and a failed one counts as lost information. Two further tests fix the
 * JSON form of events and the turning of a path's bytes into text.
 */
#include "services/directory_runtime/folder_watch_event.h"

#include <gtest/gtest.h>

namespace quorex::directory_runtime {
namespace {

using N = platform::FolderNotification;
using K = FolderWatchEventKind;

// Leaving out the last two arguments marks both as Unspecified, a case the mapper handles
// separately: such a modification without paths is Ambiguous, while one for "/other/a" gives
// nothing.
N note(N::Kind kind, std::vector<std::filesystem::path> paths, N::Modify modify = N::Modify::Unspecified,
       N::Rename rename = N::Rename::Unspecified) {
  N n;
  n.kind = kind;
  n.modify = modify;
  n.rename = rename;
  n.paths = std::move(paths);
  return n;
}

FolderWatchEvent at(K kind, std::string path) { return {kind, std::move(path), std::nullopt, std::nullopt}; }
FolderWatchEvent bare(K kind) { return {kind, std::nullopt, std::nullopt, std::nullopt}; }
// Carries just the two ends and no single path, so a mapper that also filled in the path would
// fail the comparison.
FolderWatchEvent renamed(std::string from, std::string to) { return {K::Rename, std::nullopt, from, to}; }

struct Case {
  const char* what;
  N notification;
  // In the order they must come out; an empty list means the notification is ignored.
  std::vector<FolderWatchEvent> events;
};

TEST(FolderWatchEvent, NotificationsBecomeTheEventsOfTheWatchedFolder) {
  // Has no trailing slash, while some notifications say "/work/"; both spellings must count as the
  // folder itself.
  const std::string folder = "/work";
  // Direct children count, deeper items do not: "/work/1", "/other/x", "/work/2", "/work/3" leave
  // three creations, and "/work/sub/b.txt" leaves none. A rename counts as soon as one end, here
  // the source, is a child.
  const std::vector<Case> cases = {
      {"creation of a child", note(N::Kind::Create, {"/work/a.txt"}), {at(K::Create, "/work/a.txt")}},
      {"creation below a child", note(N::Kind::Create, {"/work/sub/b.txt"}), {}},
      {"re-creation of the folder", note(N::Kind::Create, {"/work/"}), {bare(K::Overflow)}},
      {"three creations in order",
       note(N::Kind::Create, {"/work/1", "/other/x", "/work/2", "/work/3"}),
       {at(K::Create, "/work/1"), at(K::Create, "/work/2"), at(K::Create, "/work/3")}},
      {"data of a child", note(N::Kind::Modify, {"/work/a.txt"}, N::Modify::Data),
       {at(K::ContentChange, "/work/a.txt")}},
      {"metadata of the folder itself", note(N::Kind::Modify, {"/work"}, N::Modify::Metadata),
       {at(K::ContentChange, "/work")}},
      {"removal of a child", note(N::Kind::Remove, {"/work/a.txt"}), {at(K::Remove, "/work/a.txt")}},
      {"removal of the folder keeps the notified text", note(N::Kind::Remove, {"/work/"}),
       {at(K::RootGone, "/work/")}},
      {"rename inside", note(N::Kind::Modify, {"/work/a", "/work/b"}, N::Modify::Name, N::Rename::Both),
       {renamed("/work/a", "/work/b")}},
      {"rename out of the folder", note(N::Kind::Modify, {"/work/a", "/other/b"}, N::Modify::Name, N::Rename::Both),
       {renamed("/work/a", "/other/b")}},
      {"rename between unrelated folders",
       note(N::Kind::Modify, {"/x/a", "/y/b"}, N::Modify::Name, N::Rename::Both), {}},
      {"rename of the folder itself", note(N::Kind::Modify, {"/work/", "/moved"}, N::Modify::Name, N::Rename::Both),
       {at(K::RootGone, "/work")}},
      {"rename with one name only", note(N::Kind::Modify, {"/work/a"}, N::Modify::Name, N::Rename::Both),
       {bare(K::Ambiguous)}},
      {"one side of a rename", note(N::Kind::Modify, {"/work/a"}, N::Modify::Name, N::Rename::From),
       {bare(K::Ambiguous)}},
      {"unspecified modification without paths", note(N::Kind::Modify, {}), {bare(K::Ambiguous)}},
      {"unspecified modification elsewhere", note(N::Kind::Modify, {"/other/a"}), {}},
      {"access", note(N::Kind::Access, {"/work/a.txt"}), {}},
      {"unspecified kind", note(N::Kind::Unspecified, {}), {bare(K::Overflow)}},
      {"other kind", note(N::Kind::Other, {"/other"}), {bare(K::Overflow)}},
      {"letter case matters", note(N::Kind::Create, {"/Work/a.txt"}), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(map_folder_watch_notification(folder, c.notification), c.events) << c.what;
  }
  // An error in place of a notification may hide changes, so it must also end as one Overflow.
  EXPECT_EQ(map_folder_watch_notification(folder, fail("lost")), std::vector{bare(K::Overflow)});
}

TEST(FolderWatchEvent, JsonLeavesAbsentPathsOut) {
  EXPECT_EQ(*json::to_json(bare(K::Overflow)), R"({"kind":"overflow"})");
  EXPECT_EQ(*json::to_json(renamed("/w/a", "/w/b")), R"({"kind":"rename","fromPath":"/w/a","toPath":"/w/b"})");
  EXPECT_EQ(*json::to_json(at(K::ContentChange, "/w/a")), R"({"kind":"content-change","path":"/w/a"})");
}

TEST(FolderWatchEvent, PathTextReplacesInvalidBytes) {
  // The literals are split because a hex escape swallows following hex digits, and "b" is one. The
  // lone FF byte becomes U+FFFD, in UTF-8 EF BF BD; C3 A9 below is valid and stays.
  EXPECT_EQ(path_text(std::filesystem::path("/w/a\xff" "b")), "/w/a\xEF\xBF\xBD" "b");
  EXPECT_EQ(path_text(std::filesystem::path("/w/caf\xC3\xA9")), "/w/caf\xC3\xA9");
}

}  // namespace
}  // namespace quorex::directory_runtime
