/*
 * Pins how a config record is read from JSON and written back as a reply. The reading tests pass
 * small JSON objects through from() and check either the resulting fields or the exact error
 * message. The writing test encodes a record and feeds that text back into from(), so the two
 * directions are checked against each other.
 */
#include "services/preferences/app_config.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace quorex::preferences {
namespace {

// The parse result is dereferenced unchecked, so the text must be well-formed JSON. Cases can test
// what from_value refuses, not syntax errors.
Result<AppConfig, json::ReadError> from(const std::string& text) { return json::from_value<AppConfig>(*json::parse(text)); }

TEST(AppConfigJson, ReadsTheRecordByTheRulesOfTheFile) {
  struct Case {
    std::string cfg;
    std::function<void(const AppConfig&)> check;
  };
  const std::vector<Case> cases = {
      {"{}", [](const AppConfig& c) {
         EXPECT_EQ(*encode_app_config_reply(c), *encode_app_config_reply(default_app_config()));
       }},
      {R"({"explorer":{"view_mode":"grid","default_group_by":null,"default_filter_group":null,"extra":1},"x":2})",
       [](const AppConfig& c) {
         // The name grid is accepted and reads as thumbnails. Null for an optional field equals
         // leaving it out, and the unknown keys extra and x are ignored.
         EXPECT_EQ(c.explorer.view_mode, ExplorerViewMode::thumbnails);
         EXPECT_FALSE(c.explorer.default_group_by);
         EXPECT_FALSE(c.explorer.default_filter_group);
       }},
      {R"({"explorer":{"view_mode":"calendar"}})",
       [](const AppConfig& c) { EXPECT_EQ(c.explorer.view_mode, ExplorerViewMode::details); }},
      {R"({"explorer":{"new_tab_behavior":{"duplicate":null},"default_sort_criteria":[{"property":"size","z":1}]}})",
       [](const AppConfig& c) {
         // An enum may also be an object whose single key is the variant name. A sort criterion
         // without an order gets asc.
         EXPECT_EQ(c.explorer.new_tab_behavior, NewTabBehavior::duplicate);
         EXPECT_EQ(c.explorer.default_sort_criteria.at(0).order, SortOrder::asc);
       }},
      {R"({"appearance":{"ui_zoom":null,"color_scheme":"dark"}})",
       [](const AppConfig& c) {
         EXPECT_EQ(c.appearance.ui_zoom, 1.0);
         EXPECT_EQ(c.appearance.color_scheme, ColorScheme::dark);
       }},
      {R"({"appearance":{"ui_zoom":2},"layout":[300],"pathbar":null})",
       [](const AppConfig& c) {
         // The integer 2 is accepted for a floating-point field. An array fills a section in field
         // order, so [300] sets file_list_width and leaves preview_pane_width at its default of
         // 360.
         EXPECT_EQ(c.appearance.ui_zoom, 2.0);
         EXPECT_EQ(c.layout.file_list_width, 300u);
         EXPECT_EQ(c.layout.preview_pane_width, 360u);
         EXPECT_FALSE(c.pathbar);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cfg);
    auto config = from(c.cfg);
    ASSERT_TRUE(config) << config.error().display();
    c.check(*config);
  }
}

TEST(AppConfigJson, RefusesWhatTheFileWouldRefuse) {
  // 300 is refused because a u8 ends at 255. Layout has four fields, so an array of five fails on
  // its length although the first four elements would fit.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"thumbnails":{"quality":300}})", "invalid value: integer `300`, expected u8"},
      {R"({"layout":{"file_list_width":-1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"explorer":{"view_mode":"Details"}})",
       "unknown variant `Details`, expected one of `details`, `grid`, `thumbnails`, `masonry`, `column`, `tree`, "
       "`boards`"},
      {R"({"explorer":{"sort_order":"descending"}})", "unknown variant `descending`, expected `asc` or `desc`"},
      {R"({"appearance":{"color_scheme":1}})", "invalid type: integer `1`, expected string or map"},
      {R"({"explorer":"details"})", "invalid type: string \"details\", expected struct ExplorerConfig"},
      {R"({"explorer":{"hidden_file_globs":null}})", "invalid type: null, expected a sequence"},
      {R"({"explorer":{"default_sort_criteria":[{"order":"asc"}]}})", "missing field `property`"},
      {R"({"layout":[1,2,true,false,5]})", "invalid length 5, expected fewer elements in array"},
  };
  for (const auto& [cfg, message] : cases) {
    auto config = from(cfg);
    ASSERT_FALSE(config) << cfg;
    EXPECT_EQ(config.error().message, message) << cfg;
  }
}

TEST(AppConfigJson, WritesEveryKeyWithNamesAndMapsInOrder) {
  AppConfig config;
  // JSON has no NaN, so the writer puts null in its place.
  config.appearance.ui_zoom = std::nan("");
  config.explorer.view_mode = ExplorerViewMode::thumbnails;
  config.explorer.new_tab_behavior = NewTabBehavior::duplicate;
  config.double_click_overrides = {{"png", "system"}, {"jpg", "system"}};
  auto text = *encode_app_config_reply(config);
  EXPECT_NE(text.find(R"("ui_zoom":null)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("view_mode":"thumbnails")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("new_tab_behavior":"duplicate")"), std::string::npos) << text;
  // The keys go in as png, jpg and come out sorted. The closing brace in the pattern also pins
  // pathbar as the last key, written as null when unset.
  EXPECT_NE(text.find(R"("double_click_overrides":{"jpg":"system","png":"system"},"pathbar":null})"),
            std::string::npos)
      << text;
  // What the reply writes reads back: a zoom that is not a number comes back as the default.
  auto again = from(text);
  ASSERT_TRUE(again) << again.error().display();
  EXPECT_EQ(again->appearance.ui_zoom, 1.0);
}

}  // namespace
}  // namespace quorex::preferences
