/*
 * Pins how TOML text becomes a config record and how a refusal is reported. Accepted texts go
 * through parse_toml and read_app_config, and the result is compared field by field or as encoded
 * JSON. Refused texts must still be valid TOML, so that the error comes from read_app_config; its
 * message, key path and rendered position are then checked. The later tests cover
 * parse_app_config, which adds the UTF-8 and schema version checks and the message prefixes, and
 * the lookup of top-level keys.
 */
#include "services/preferences/config_reader.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "services/preferences/config_store.h"

namespace quorex::preferences {
namespace {

// Encoding gives one string per record, so two records can be compared whole and a mismatch prints
// readable text.
std::string json_of(const AppConfig& config) { return *encode_app_config_reply(config); }

// Uses EXPECT rather than ASSERT because ASSERT returns without a value and so cannot be used in a
// function that returns one. After a failure the caller gets a default record and goes on, with
// the failure already recorded.
AppConfig read_ok(const std::string& text) {
  auto root = parse_toml(text);
  EXPECT_TRUE(root) << text;
  if (!root) return {};
  auto config = read_app_config(*root);
  // The error is rendered only when reading failed, since a successful result has no error to pass
  // on.
  EXPECT_TRUE(config) << text << "\n" << (config ? "" : render_config_error(config.error(), text));
  return config ? *config : AppConfig{};
}

TEST(ConfigReader, EveryMissingOrEmptySectionReadsAsItsDefaults) {
  // Computed once from default_app_config, so this test checks that the texts change nothing,
  // while the next one pins the values themselves.
  const std::string defaults = json_of(default_app_config());
  // Besides absent and empty sections, the list holds dates standing where a section belongs and
  // misspelt or wrongly cased keys. Those are ignored rather than refused: thumbnail = 5 does not
  // touch thumbnails, and Appearance does not set the color scheme.
  for (const std::string text : {
           "",
           "# only a comment\n\n",
           "schema_version = 4\n",
           "[appearance]\n[layout]\n[explorer]\n[thumbnails]\n[media]\n[terminal]\n[privacy]\n[plugins]\n"
           "[updates]\n[editor]\n[metadata]\n[double_click_overrides]\n",
           "appearance = {}\nlayout = []\nexplorer = {}\nthumbnails = []\nmedia = {}\nterminal = []\n",
           "explorer = 1979-05-27T07:32:00Z\nlayout = 1979-05-27\n",
           "[experimental]\nanything = { deep = [1, 'two', { three = 3.0 }] }\n",
           "Appearance = { color_scheme = 'dark' }\nthumbnail = 5\n\"schema-version\" = 'x'\n",
           "[explorer]\nShowHiddenFiles = true\n[media]\nvideo_autoply = false\n",
       }) {
    EXPECT_EQ(json_of(read_ok(text)), defaults) << text;
  }
}

TEST(ConfigReader, DefaultsAreTheDocumentedValues) {
  // The literal is spelled out in full, so a changed default, a renamed key or a different key
  // order fails here and has to be updated on purpose.
  EXPECT_EQ(json_of(default_app_config()),
            R"({"schema_version":4,"appearance":{"color_scheme":"system","light_theme":"qrx.default-light",)"
            R"("dark_theme":"qrx.default-dark","ui_zoom":1.0,"window_transparency":false},)"
            R"("layout":{"file_list_width":360,"preview_pane_width":360,"navigator_collapsed":false,)"
            R"("preview_collapsed":false},"explorer":{"view_mode":"details","sort_mode":"name","sort_order":"asc",)"
            R"("show_hidden_files":false,"show_parent_dir":false,"show_file_extensions":true,"folders_first":true,)"
            R"("new_tab_behavior":"default","default_new_tab_dir":"","hidden_file_globs":[".DS_Store"],)"
            R"("default_view_item_size":256,"default_sort_criteria":[],"default_filter_group":null,)"
            R"("default_group_by":null,"default_filter_scope":"current","default_show_files":true},)"
            R"("thumbnails":{"enabled":true,"size":256,"quality":80},"media":{"video_autoplay":true,)"
            R"("video_loop":true},"terminal":{"font_family":"Menlo, Monaco, \"Courier New\", monospace"},)"
            R"("privacy":{"show_full_disk_access_reminder":true},"plugins":{"community_plugins_safe_mode":true},)"
            R"("updates":{"last_dismissed_release_notes_version":null},"editor":{"spellcheck":false},)"
            R"("metadata":{"display_as_defaults":{}},"double_click_overrides":{},"pathbar":null})");
  // The length counts the plain characters. The JSON text above shows two more, 41, because each
  // of the two quotes around Courier New is escaped with a backslash.
  EXPECT_EQ(TerminalConfig{}.font_family.size(), 39u);
}

// A text that must load, paired with a check on the fields it is meant to affect.
struct Accepted {
  std::string text;
  std::function<void(const AppConfig&)> check;
};

TEST(ConfigReader, AcceptsEveryWrittenFormOfAValue) {
  using VM = ExplorerViewMode;
  // An enum can be a bare string or a table with one key and empty content, whether inline, under
  // its own header or as a dotted key. The name gallery reads as details although it is not among
  // the names listed in the error for an unknown view mode; Details with a capital is refused
  // further down.
  const std::vector<Accepted> cases = {
      {"[appearance]\nui_zoom = 2", [](const AppConfig& c) { EXPECT_EQ(c.appearance.ui_zoom, 2.0); }},
      {"[appearance]\nui_zoom = -0.5", [](const AppConfig& c) { EXPECT_EQ(c.appearance.ui_zoom, -0.5); }},
      {"[appearance]\nui_zoom = nan", [](const AppConfig& c) { EXPECT_TRUE(std::isnan(c.appearance.ui_zoom)); }},
      {"[explorer]\nview_mode = \"grid\"", [](const AppConfig& c) { EXPECT_EQ(c.explorer.view_mode, VM::thumbnails); }},
      {"[explorer]\nview_mode = { grid = {} }",
       [](const AppConfig& c) { EXPECT_EQ(c.explorer.view_mode, VM::thumbnails); }},
      {"[explorer]\nview_mode = { masonry = [] }",
       [](const AppConfig& c) { EXPECT_EQ(c.explorer.view_mode, VM::masonry); }},
      {"[explorer]\nview_mode = 'gallery'", [](const AppConfig& c) { EXPECT_EQ(c.explorer.view_mode, VM::details); }},
      {"[explorer.view_mode.boards]\n", [](const AppConfig& c) { EXPECT_EQ(c.explorer.view_mode, VM::boards); }},
      {"[appearance.color_scheme]\nlight = {}",
       [](const AppConfig& c) { EXPECT_EQ(c.appearance.color_scheme, ColorScheme::light); }},
      {"[appearance]\ncolor_scheme.dark = {}",
       [](const AppConfig& c) { EXPECT_EQ(c.appearance.color_scheme, ColorScheme::dark); }},
      {"[explorer]\nnew_tab_behavior = { \"duplicate\" = {} }",
       [](const AppConfig& c) { EXPECT_EQ(c.explorer.new_tab_behavior, NewTabBehavior::duplicate); }},
      {"[explorer]\ndefault_sort_criteria = [{ property = \"size\" }, [\"modified\", \"desc\"], ['name', 'asc', 9]]",
       [](const AppConfig& c) {
         // The three elements use three forms: a table without an order, which gets asc, an array
         // read as property then order, and an array whose third element, 9, is ignored. The size
         // is asserted first because indexing past the end would be undefined.
         ASSERT_EQ(c.explorer.default_sort_criteria.size(), 3u);
         EXPECT_EQ(c.explorer.default_sort_criteria[0].property, "size");
         EXPECT_EQ(c.explorer.default_sort_criteria[0].order, SortOrder::asc);
         EXPECT_EQ(c.explorer.default_sort_criteria[1].property, "modified");
         EXPECT_EQ(c.explorer.default_sort_criteria[1].order, SortOrder::desc);
       }},
      {"[[explorer.default_sort_criteria]]\nproperty = 'b'\nextra = 1\n[[explorer.default_sort_criteria]]\n"
       "property = 'a'\norder = 'desc'\n",
       [](const AppConfig& c) {
         // Criteria keep the order of the file, b before a, since sorting precedence depends on
         // it. The unknown key extra is skipped.
         ASSERT_EQ(c.explorer.default_sort_criteria.size(), 2u);
         EXPECT_EQ(c.explorer.default_sort_criteria[0].property, "b");
         EXPECT_EQ(c.explorer.default_sort_criteria[1].order, SortOrder::desc);
       }},
      {"layout = [300]",
       [](const AppConfig& c) {
         EXPECT_EQ(c.layout.file_list_width, 300u);
         EXPECT_EQ(c.layout.preview_pane_width, 360u);
       }},
      {"explorer = [\"thumbnails\", \"size\"]",
       [](const AppConfig& c) {
         // Array elements are matched to fields by position: the first is view_mode, the second
         // sort_mode. The fields after them keep their defaults, so folders_first stays true.
         EXPECT_EQ(c.explorer.view_mode, VM::thumbnails);
         EXPECT_EQ(c.explorer.sort_mode, "size");
         EXPECT_TRUE(c.explorer.folders_first);
       }},
      {"media = [false]",
       [](const AppConfig& c) {
         EXPECT_FALSE(c.media.video_autoplay);
         EXPECT_TRUE(c.media.video_loop);
       }},
      {"updates = ['1.2.0', 'ignored']",
       [](const AppConfig& c) { EXPECT_EQ(c.updates.last_dismissed_release_notes_version, "1.2.0"); }},
      {"[thumbnails]\nquality = 255\nsize = 0",
       [](const AppConfig& c) {
         // 255 is the largest value a u8 can hold; 256 is refused in the next test. A size of 0
         // passes, so code that uses the size cannot count on it being positive.
         EXPECT_EQ(c.thumbnails.quality, 255);
         EXPECT_EQ(c.thumbnails.size, 0u);
       }},
      {"[explorer]\ndefault_group_by = \"\"\nhidden_file_globs = []\ndefault_filter_group = 5",
       [](const AppConfig& c) {
         // An empty string is a present value, not the same as an absent one, and an empty list
         // replaces the default entry .DS_Store instead of adding to it. The filter group takes a
         // plain number because its content is free-form.
         EXPECT_EQ(c.explorer.default_group_by, "");
         EXPECT_TRUE(c.explorer.hidden_file_globs.empty());
         EXPECT_EQ(c.explorer.default_filter_group, json::Value(5));
       }},
      {"[metadata.display_as_defaults]\nz = 'a'\nb = 'c'",
       [](const AppConfig& c) {
         EXPECT_EQ(c.metadata.display_as_defaults, (std::map<std::string, std::string>{{"b", "c"}, {"z", "a"}}));
       }},
      {"pathbar = { v = 3, f = nan, when = 1979-05-27, items = [{ id = 'a' }] }",
       [](const AppConfig& c) {
         // Free-form TOML is held as JSON, which has neither dates nor NaN. A date becomes an
         // object with one marker key, so that it can be told from a string, and NaN comes out as
         // null. Keys are dumped in sorted order.
         EXPECT_EQ(c.pathbar->dump(),
                   R"({"f":null,"items":[{"id":"a"}],"v":3,"when":{"$__toml_private_datetime":"1979-05-27"}})");
       }},
      {"pathbar = []", [](const AppConfig& c) { EXPECT_EQ(c.pathbar, json::Value::array()); }},
      {"schema_version = 2", [](const AppConfig& c) { EXPECT_EQ(c.schema_version, 2u); }},
      {"double_click_overrides = { png = 'system', jpg = 'plugin:x' }",
       [](const AppConfig& c) { EXPECT_EQ(c.double_click_overrides.begin()->first, "jpg"); }},
      {"[terminal]\nfont_family = ''", [](const AppConfig& c) { EXPECT_EQ(c.terminal.font_family, ""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // If read_ok fails, the check still runs against a default record, so the first failure in a
    // trace is the one to look at.
    c.check(read_ok(c.text));
  }
}

// A text that parses as TOML but must be refused, with the full message and the place it has to be
// reported at.
struct Refused {
  std::string text;
  std::string message;
  std::size_t line, column;
  // The key path joined with dots. List elements add no index: a bad order inside a criterion is
  // explorer.default_sort_criteria.order.
  std::string keys;
};

TEST(ConfigReader, RefusesABadValueWithItsReasonPositionAndKeyPath) {
  // The position is that of the narrowest faulty part. An unknown variant in a table points at its
  // key, column 18 for Dark, while wrong content points at the content, column 25 for dark = 1. A
  // missing field points at the element that lacks it, and an empty header table at its header. In
  // the last case both layout and media are wrong, and just the layout error is reported.
  const std::vector<Refused> cases = {
      {"[thumbnails]\nquality = 256", "invalid value: integer `256`, expected u8", 2, 11, "thumbnails.quality"},
      {"[thumbnails]\nquality = 80.0", "invalid type: floating point `80.0`, expected u8", 2, 11,
       "thumbnails.quality"},
      {"[layout]\nfile_list_width = -1", "invalid value: integer `-1`, expected u32", 2, 19, "layout.file_list_width"},
      {"[layout]\nfile_list_width = 12.5", "invalid type: floating point `12.5`, expected u32", 2, 19,
       "layout.file_list_width"},
      {"[layout]\nfile_list_width = \"300\"", "invalid type: string \"300\", expected u32", 2, 19,
       "layout.file_list_width"},
      {"schema_version = 4294967296", "invalid value: integer `4294967296`, expected u32", 1, 18, "schema_version"},
      {"schema_version = '4'", "invalid type: string \"4\", expected u32", 1, 18, "schema_version"},
      {"[explorer]\nview_mode = \"Details\"",
       "unknown variant `Details`, expected one of `details`, `grid`, `thumbnails`, `masonry`, `column`, `tree`, "
       "`boards`",
       2, 13, "explorer.view_mode"},
      {"[explorer]\nsort_order = \"DESC\"", "unknown variant `DESC`, expected `asc` or `desc`", 2, 14,
       "explorer.sort_order"},
      {"[appearance]\ncolor_scheme = \"Dark\"", "unknown variant `Dark`, expected one of `system`, `light`, `dark`",
       2, 16, "appearance.color_scheme"},
      {"[explorer]\nview_mode = {}", "wanted exactly 1 element, found 0 elements", 2, 13, "explorer.view_mode"},
      {"[explorer]\nview_mode = 3", "wanted string or table", 2, 13, "explorer.view_mode"},
      {"[appearance]\ncolor_scheme = { dark = {}, light = {} }", "wanted exactly 1 element, more than 1 element", 2,
       16, "appearance.color_scheme"},
      {"[appearance]\ncolor_scheme = { Dark = {} }",
       "unknown variant `Dark`, expected one of `system`, `light`, `dark`", 2, 18, "appearance.color_scheme"},
      {"[appearance]\ncolor_scheme = { dark = 1 }", "expected table, found integer", 2, 25, "appearance.color_scheme"},
      {"[appearance]\ncolor_scheme = { dark = [1] }", "expected empty table", 2, 25, "appearance.color_scheme"},
      {"[appearance.color_scheme]\n", "wanted exactly 1 element, found 0 elements", 1, 1, "appearance.color_scheme"},
      {"[explorer]\nsort_order = { up = {} }", "unknown variant `up`, expected `asc` or `desc`", 2, 16,
       "explorer.sort_order"},
      {"explorer = \"details\"", "invalid type: string \"details\", expected struct ExplorerConfig", 1, 12,
       "explorer"},
      {"layout = true", "invalid type: boolean `true`, expected struct LayoutConfig", 1, 10, "layout"},
      {"[explorer]\nhidden_file_globs = \".DS_Store\"", "invalid type: string \".DS_Store\", expected a sequence", 2,
       21, "explorer.hidden_file_globs"},
      {"[explorer]\nhidden_file_globs = ['a', 5]", "invalid type: integer `5`, expected a string", 2, 27,
       "explorer.hidden_file_globs"},
      {"[explorer]\ndefault_sort_criteria = [{ order = \"desc\" }]", "missing field `property`", 2, 26,
       "explorer.default_sort_criteria"},
      {"[explorer]\ndefault_sort_criteria = [[]]",
       "invalid length 0, expected struct ExplorerDefaultSortCriterion with 2 elements", 2, 26,
       "explorer.default_sort_criteria"},
      {"[explorer]\ndefault_sort_criteria = [{ property = 'a', order = 'up' }]",
       "unknown variant `up`, expected `asc` or `desc`", 2, 52, "explorer.default_sort_criteria.order"},
      {"[explorer]\ndefault_sort_criteria = ['size']",
       "invalid type: string \"size\", expected struct ExplorerDefaultSortCriterion", 2, 26,
       "explorer.default_sort_criteria"},
      {"[metadata]\ndisplay_as_defaults = [1]", "invalid type: sequence, expected a map", 2, 23,
       "metadata.display_as_defaults"},
      {"[metadata.display_as_defaults]\nx = 1", "invalid type: integer `1`, expected a string", 2, 5,
       "metadata.display_as_defaults.x"},
      {"double_click_overrides = { png = 1 }", "invalid type: integer `1`, expected a string", 1, 34,
       "double_click_overrides.png"},
      {"[updates]\nlast_dismissed_release_notes_version = 1", "invalid type: integer `1`, expected a string", 2, 40,
       "updates.last_dismissed_release_notes_version"},
      {"[appearance]\nui_zoom = \"1.5\"", "invalid type: string \"1.5\", expected f64", 2, 11, "appearance.ui_zoom"},
      {"[editor]\nspellcheck = 1", "invalid type: integer `1`, expected a boolean", 2, 14, "editor.spellcheck"},
      {"[thumbnails]\nsize = 1\n[layout]\nfile_list_width = 'x'\n[media]\nvideo_loop = 0",
       "invalid type: string \"x\", expected u32", 4, 19, "layout.file_list_width"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto root = parse_toml(c.text);
    // Stops here if the text is not valid TOML, because the case would then not reach
    // read_app_config at all.
    ASSERT_TRUE(root);
    auto config = read_app_config(*root);
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().message, c.message);
    std::string keys;
    // The separator is added before each key but the first, so thumbnails and quality give
    // thumbnails.quality without a leading dot.
    for (const auto& key : config.error().keys) keys += (keys.empty() ? "" : ".") + key;
    EXPECT_EQ(keys, c.keys);
    std::string rendered = render_config_error(config.error(), c.text);
    // Compares the first line alone; the source excerpt between it and the message is pinned in
    // the next test.
    EXPECT_EQ(rendered.substr(0, rendered.find('\n')),
              "TOML parse error at line " + std::to_string(c.line) + ", column " + std::to_string(c.column));
    // The message has to be the last line, which also shows that an error with a position does not
    // end with a key path.
    EXPECT_EQ(rendered.substr(rendered.rfind('\n') + 1), c.message);
  }
}

TEST(ConfigReader, LoadMessagesShowTheLineWithCaretsUnderTheValue) {
  // The carets cover just the three characters of 256, not the comment after it, and the gutter is
  // as wide as the line number.
  EXPECT_EQ(parse_app_config("# prefs\n[thumbnails]\nquality = 256 # too much\n").error(),
            "Failed to parse config.toml: TOML parse error at line 3, column 11\n"
            "  |\n"
            "3 | quality = 256 # too much\n"
            "  |           ^^^\n"
            "invalid value: integer `256`, expected u8");
  auto syntax = parse_app_config("[layout]\nfile_list_width = = 3\n");
  ASSERT_FALSE(syntax);
  // The prefix stops before the column number, so the test fixes the line of a syntax error but
  // not the exact column.
  EXPECT_TRUE(syntax.error().starts_with("Failed to parse config.toml: TOML parse error at line 2, column ")) << syntax.error();
  // 5 is a valid u32 and reads without trouble; the refusal comes from the version check, whose
  // message has no parse prefix or position.
  EXPECT_EQ(parse_app_config("schema_version = 5\n").error(),
            "Config schema version 5 is newer than this build supports (4)");
  // The byte 0xff cannot occur in UTF-8, so the text is refused with a read error rather than a
  // TOML error.
  EXPECT_EQ(parse_app_config("a = \"\xff\"\n").error(), "Failed to read config: stream did not contain valid UTF-8");
  EXPECT_EQ(parse_app_config("schema_version = 4\n")->schema_version, 4u);
}

TEST(ConfigReader, ErrorsWithoutAPositionNameTheirKeyPath) {
  // With nullopt for the position there is no line to show, so the rendering names the key path
  // after the message instead.
  ConfigReadError error{"invalid type: integer `1`, expected a string", std::nullopt, {"metadata", "display_as_defaults"}};
  EXPECT_EQ(render_config_error(error, ""),
            "invalid type: integer `1`, expected a string\nin `metadata.display_as_defaults`");
}

TEST(ConfigReader, TopLevelKeysMatchOnlyTheirExactNames) {
  // The result is the place of the key in the record, counted from 0 in the order the reply writes
  // them: appearance is 1, explorer 3, pathbar 13. 14 means no match, which a trailing space or
  // another case is enough to cause.
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"schema_version", 0}, {"appearance", 1}, {"explorer", 3}, {"metadata", 11}, {"double_click_overrides", 12},
      {"pathbar", 13},       {"Appearance", 14}, {"appearance ", 14}, {"schema-version", 14},
      {"doubleClickOverrides", 14}, {"", 14}};
  for (const auto& [key, place] : cases) EXPECT_EQ(match_app_config_key(key), place) << key;
}

}  // namespace
}  // namespace quorex::preferences
