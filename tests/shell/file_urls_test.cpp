/*
 * Checks the text forms in which files travel between programs and to the page. uri_list_paths
 * turns a URI list into local paths and leaves out what does not name one, file_uri_list does the
 * reverse, and one test feeds the second's output to the first. The drag test compares the event
 * names and JSON payloads for a drag over a window.
 */
#include "shell/file_urls.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shell/window_drag_drop.h"

namespace quorex::shell {
namespace {

struct UriListCase {
  std::string name;
  std::string text;
  std::vector<std::string> paths;
};

class UriList : public ::testing::TestWithParam<UriListCase> {};

TEST_P(UriList, GivesTheLocalPaths) { EXPECT_EQ(uri_list_paths(GetParam().text), GetParam().paths); }

// An entry that is refused is skipped by itself: after the one with a remote host the list still
// gives /kept. An encoded slash, %2F, is refused because decoding it would turn the one name into
// two path parts. localhost counts as the local machine, and the scheme may be in capitals.
INSTANTIATE_TEST_SUITE_P(
    Cases, UriList,
    ::testing::Values(
        UriListCase{"CrlfLines", "file:///home/ada/a.txt\r\nfile:///home/ada/My%20Pictures/b.png\r\n",
                    {"/home/ada/a.txt", "/home/ada/My Pictures/b.png"}},
        UriListCase{"LfAndNoFinalBreak", "file:///a\nfile://localhost/b", {"/a", "/b"}},
        UriListCase{"CommentsAndBlankLines", "# dragged from somewhere\r\n\r\n  file:///c  \r\n", {"/c"}},
        UriListCase{"UpperCaseScheme", "FILE:///d", {"/d"}},
        UriListCase{"Utf8Name", "file:///tmp/%C3%A9t%C3%A9.md", {"/tmp/\xC3\xA9t\xC3\xA9.md"}},
        UriListCase{"RemoteHostIsNoPath", "file://server/share/x\r\nfile:///kept", {"/kept"}},
        UriListCase{"WebAddressesAreNoPaths", "https://example.com/photo.jpg\r\nmailto:a@b.c\r\n", {}},
        UriListCase{"EncodedSeparatorOrNulIsRefused", "file:///tmp/a%2Fb\r\nfile:///tmp/x%00y\r\n", {}},
        UriListCase{"InvalidUtf8IsRefused", "file:///tmp/%FF", {}},
        UriListCase{"RelativeFileUrlIsRefused", "file:relative/x", {}},
        UriListCase{"QueryAndFragmentDropped", "file:///tmp/q.txt?x=1#top", {"/tmp/q.txt"}},
        UriListCase{"Empty", "", {}}),
    [](const auto& info) { return info.param.name; });

TEST(FileUriList, EncodesEachPathOnACrlfLineAndReadsBack) {
  // Left as they are, # would start a fragment and % an escape, so both must be encoded for the
  // paths to read back unchanged.
  const std::vector<std::string> paths = {"/home/ada/My Pictures/b#1.png", "/tmp/\xC3\xA9t\xC3\xA9 100%"};
  const std::string list = file_uri_list(paths);
  EXPECT_EQ(list, "file:///home/ada/My%20Pictures/b%231.png\r\nfile:///tmp/%C3%A9t%C3%A9%20100%25\r\n");
  EXPECT_EQ(uri_list_paths(list), paths);
}

TEST(WindowDragPayload, CarriesTypePathsAndPosition) {
  using nlohmann::json;
  EXPECT_EQ(window_drag_event_name(WindowDragKind::Enter), "window-drag-enter");
  EXPECT_EQ(window_drag_event_name(WindowDragKind::Leave), "window-drag-leave");
  // Parsed values are compared, so the order of the keys does not matter.
  EXPECT_EQ(json::parse(window_drag_payload(WindowDragKind::Drop, {"/a \"b\".txt"}, 20, 30.5)),
            json::parse(R"({"type":"drop","paths":["/a \"b\".txt"],"position":{"x":20,"y":30.5}})"));
  // An over event leaves out the paths even when it is given some.
  EXPECT_EQ(json::parse(window_drag_payload(WindowDragKind::Over, {"/x"}, 1, 2)),
            json::parse(R"({"type":"over","position":{"x":1,"y":2}})"));
  EXPECT_EQ(json::parse(window_drag_payload(WindowDragKind::Leave, {}, 0, 0)), json::parse(R"({"type":"leave"})"));
}

}  // namespace
}  // namespace quorex::shell
