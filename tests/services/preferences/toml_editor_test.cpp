#include "services/preferences/toml_editor.h"

#include <gtest/gtest.h>

#include "services/preferences/config_store.h"
#include "services/preferences/config_writer.h"

namespace quorex::preferences {
namespace {

// Every key present, written in the ways people write them by hand.
constexpr std::string_view kHandWritten = R"(# My preferences
schema_version = 4   # keep
unknown_top = "kept"

# Looks
[appearance]
color_scheme = 'dark'
light_theme = "qrx.default-light"
dark_theme = "qrx.default-dark"
ui_zoom = 1.00    # a little larger some day
window_transparency = false
accent = "orange"

[layout]
file_list_width = 300
preview_pane_width = 360
navigator_collapsed = false
preview_collapsed = true

[explorer]
view_mode = "thumbnails"
sort_mode = "name"
sort_order = "asc"
show_hidden_files = false
show_parent_dir = false
show_file_extensions = true
folders_first = true
new_tab_behavior = "default"
default_new_tab_dir = ""
hidden_file_globs = [
  ".DS_Store",  # macOS
  "Thumbs.db",
]
default_view_item_size = 256
default_sort_criteria = [{ property = "size", order = "desc" }]
default_group_by = "kind"
default_filter_scope = "current"
default_show_files = true

[explorer.default_filter_group]
logic = "and"
children = []

[thumbnails]
enabled = true
size = 256
quality = 80

[media]
video_autoplay = true
video_loop = true

[terminal]
font_family = 'Menlo, Monaco, "Courier New", monospace'

[privacy]
show_full_disk_access_reminder = true

[plugins]
community_plugins_safe_mode = true

[updates]
last_dismissed_release_notes_version = "1.2.0"

[editor]
spellcheck = false

[metadata]

[metadata.display_as_defaults]
created = "relative"

[double_click_overrides]
png = "system"

[experimental]
flag = true
)";

std::string saved(std::string_view text, const AppConfig& config) {
  auto patch = app_config_patch(config);
  EXPECT_TRUE(patch) << patch.error();
  auto edited = apply_toml_patch(text, *patch);
  EXPECT_TRUE(edited) << edited.error();
  return edited ? *edited : std::string();
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(TomlEditor, SavingWhatWasLoadedLeavesEveryByte) {
  auto config = parse_app_config(kHandWritten);
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(saved(kHandWritten, *config), kHandWritten);
}

TEST(TomlEditor, AChangedValueTakesOnlyItsOwnSpan) {
  auto config = *parse_app_config(kHandWritten);
  config.appearance.ui_zoom = 1.25;
  config.explorer.hidden_file_globs = {".DS_Store"};
  config.layout.file_list_width = 310;
  std::string expected = replaced(std::string(kHandWritten), "ui_zoom = 1.00    #", "ui_zoom = 1.25    #");
  expected = replaced(expected, "[\n  \".DS_Store\",  # macOS\n  \"Thumbs.db\",\n]", "[\".DS_Store\"]");
  expected = replaced(expected, "file_list_width = 300", "file_list_width = 310");
  EXPECT_EQ(saved(kHandWritten, config), expected);
}

TEST(TomlEditor, ValuesTheRecordNoLongerHoldsLeaveTheFile) {
  auto config = *parse_app_config(kHandWritten);
  config.explorer.default_group_by.reset();
  config.explorer.default_filter_group.reset();
  config.updates.last_dismissed_release_notes_version.reset();
  config.double_click_overrides = {{"jpg", "plugin:viewer"}};
  config.metadata.display_as_defaults.clear();
  std::string expected = replaced(std::string(kHandWritten), "default_group_by = \"kind\"\n", "");
  expected = replaced(expected, "[explorer.default_filter_group]\nlogic = \"and\"\nchildren = []\n", "");
  expected = replaced(expected, "last_dismissed_release_notes_version = \"1.2.0\"\n", "");
  expected = replaced(expected, "created = \"relative\"\n", "");
  expected = replaced(expected, "png = \"system\"\n", "jpg = \"plugin:viewer\"\n");
  EXPECT_EQ(saved(kHandWritten, config), expected);
}

TEST(TomlEditor, MissingKeysJoinTheirTablesAndMissingTablesComeLast) {
  constexpr std::string_view before =
      "# top\n[layout]\nfile_list_width = 300 # wide\nmystery = 1\n\n# the explorer\n[explorer]\nview_mode = 'grid'\n";
  AppConfig config = *parse_app_config(before);
  std::string text = saved(before, config);
  EXPECT_TRUE(text.starts_with("# top\nschema_version = 4\n\n[layout]\nfile_list_width = 300 # wide\nmystery = 1\n"
                               "preview_pane_width = 360\nnavigator_collapsed = false\npreview_collapsed = false\n\n"
                               "# the explorer\n[explorer]\nview_mode = \"thumbnails\"\nsort_mode = \"name\"\n"))
      << text;
  EXPECT_NE(text.find("default_show_files = true\n\n[appearance]\ncolor_scheme = \"system\"\n"), std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("\n[double_click_overrides]\n")) << text;
  EXPECT_EQ(*encode_app_config_reply(*parse_app_config(text)), *encode_app_config_reply(config));
}

TEST(TomlEditor, ANewFileHasTheHeaderThenEveryTableInMemberOrder) {
  std::string header(new_config_header());
  EXPECT_EQ(header.size(), 179u);
  AppConfig config;
  config.explorer.default_filter_group = json::Value::parse(R"({"logic":"and","children":[{"kind":"x"}]})");
  config.pathbar = json::Value::parse(R"({"version":3,"items":[{"id":"crumbs","icon":null}],"style":{"gap":2}})");
  std::string text = saved(header + "\n", config);
  EXPECT_EQ(text, header + R"(
schema_version = 4

[appearance]
color_scheme = "system"
light_theme = "qrx.default-light"
dark_theme = "qrx.default-dark"
ui_zoom = 1.0
window_transparency = false

[layout]
file_list_width = 360
preview_pane_width = 360
navigator_collapsed = false
preview_collapsed = false

[explorer]
view_mode = "details"
sort_mode = "name"
sort_order = "asc"
show_hidden_files = false
show_parent_dir = false
show_file_extensions = true
folders_first = true
new_tab_behavior = "default"
default_new_tab_dir = ""
hidden_file_globs = [".DS_Store"]
default_view_item_size = 256
default_sort_criteria = []
default_filter_scope = "current"
default_show_files = true

[explorer.default_filter_group]
children = [{ kind = "x" }]
logic = "and"

[thumbnails]
enabled = true
size = 256
quality = 80

[media]
video_autoplay = true
video_loop = true

[terminal]
font_family = "Menlo, Monaco, \"Courier New\", monospace"

[privacy]
show_full_disk_access_reminder = true

[plugins]
community_plugins_safe_mode = true

[updates]

[editor]
spellcheck = false

[metadata]

[metadata.display_as_defaults]

[double_click_overrides]

[pathbar]
items = [{ id = "crumbs" }]
version = 3

[pathbar.style]
gap = 2
)");
}

TEST(TomlEditor, AnInlineSectionStaysInlineWithTheKeysItDoesNotName) {
  constexpr std::string_view before = "layout = { file_list_width = 300, extra = \"x\" } # mine\n";
  AppConfig config = *parse_app_config(before);
  config.layout.file_list_width = 310;
  std::string text = saved(before, config);
  EXPECT_TRUE(text.starts_with("layout = { file_list_width = 310, extra = \"x\", preview_pane_width = 360, "
                               "navigator_collapsed = false, preview_collapsed = false } # mine\n"))
      << text;
}

TEST(TomlEditor, AValueReplacesATableOfTheSameKeyAndTheOtherWayRound) {
  constexpr std::string_view before =
      "pathbar = 'old'\n[appearance]\ncolor_scheme.dark = {}\n"
      "[[explorer.default_sort_criteria]]\nproperty = 'a'\n[[explorer.default_sort_criteria]]\nproperty = 'b'\n";
  AppConfig config = *parse_app_config(before);
  config.pathbar = json::Value::parse(R"({"version":3})");
  std::string text = saved(before, config);
  EXPECT_EQ(text.find("color_scheme.dark"), std::string::npos) << text;
  EXPECT_EQ(text.find("[[explorer"), std::string::npos) << text;
  EXPECT_NE(text.find("default_sort_criteria = [{ property = \"a\", order = \"asc\" }, { property = \"b\", "
                      "order = \"asc\" }]"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[pathbar]\nversion = 3\n"), std::string::npos) << text;
  auto reread = parse_app_config(text);
  ASSERT_TRUE(reread) << reread.error() << "\n" << text;
  EXPECT_EQ(*encode_app_config_reply(*reread), *encode_app_config_reply(config));
}

TEST(TomlEditor, TablesMadeOnlyByDeeperHeadersAndDottedKeysGetTheirKeys) {
  constexpr std::string_view before =
      "explorer.view_mode = 'tree'\n[editor.extra.deep]\nx = 1\n[metadata.display_as_defaults]\nz = 'a'";
  AppConfig config = *parse_app_config(before);
  std::string text = saved(before, config);
  EXPECT_TRUE(text.starts_with("explorer.view_mode = 'tree'\nschema_version = 4\nexplorer.sort_mode = \"name\"\n"))
      << text;
  EXPECT_NE(text.find("[editor.extra.deep]\nx = 1\n\n[editor]\nspellcheck = false\n[metadata.display_as_defaults]\n"
                      "z = 'a'\n"),
            std::string::npos)
      << text;
  auto reread = parse_app_config(text);
  ASSERT_TRUE(reread) << reread.error() << "\n" << text;
  EXPECT_EQ(*encode_app_config_reply(*reread), *encode_app_config_reply(config));
}

// A file a person saved without a final line break: the key added after its last value went on
// that value's line, and every later save was refused as a file that would not load.
TEST(TomlEditor, AFileWithoutAFinalLineBreakTakesEveryEditOnLinesOfItsOwn) {
  const std::string hand_written(kHandWritten.substr(0, kHandWritten.size() - 1));
  for (const std::string before : {
           std::string("schema_version = 4"),
           std::string("[explorer]\nview_mode = 'grid'"),
           std::string("explorer.view_mode = 'tree'"),
           std::string("[metadata.display_as_defaults]\ncreated = 'relative'"),
           std::string("[layout]\nfile_list_width = 300 # wide"),
           std::string("[appearance]\n# a comment last"),
           std::string("[explorer]\ndefault_filter_group = { logic = 'and', children = [] }"),
           std::string("[explorer]\nshow_hidden_files = false"),
           std::string("[explorer]\nview_mode = 'grid'\nunknown = 1"),
           hand_written,
       }) {
    auto loaded = parse_app_config(before);
    ASSERT_TRUE(loaded) << loaded.error() << "\n" << before;
    AppConfig config = *loaded;
    config.explorer.show_hidden_files = true;
    config.explorer.folders_first = false;
    const std::string text = saved(before, config);
    auto reread = parse_app_config(text);
    ASSERT_TRUE(reread) << reread.error() << "\n" << text;
    EXPECT_EQ(*encode_app_config_reply(*reread), *encode_app_config_reply(config)) << text;
    // Saved again unchanged, every byte stays.
    EXPECT_EQ(saved(text, *reread), text);
  }
}

}  // namespace
}  // namespace quorex::preferences
