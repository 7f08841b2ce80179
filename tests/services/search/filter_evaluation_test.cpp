/*
 * Runs search filters written as JSON against hand-made file entries. The filter is parsed,
 * reduced to the conditions a search can use and then evaluated, so a dropped condition shows up
 * as an entry that passes. Ratings and tags do not come from the entry but from an optional extra
 * argument, which is null for an entry met on a walk. Dates are compared by local calendar day, so
 * those tests switch the time zone of the process while they run.
 */
#include "services/search/filter_evaluation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "json/json.h"

namespace quorex::search {
namespace {

// The parse result is dereferenced without a check, so the text must be a valid group.
filter::FilterGroup group(const std::string& json) { return *json::from_text<filter::FilterGroup>(json); }

// Times are left unset, which the "missing created" case relies on; a test about dates fills them
// in itself.
files::FileEntry file(const std::string& name, std::uint64_t size = 0, bool dir = false) {
  files::FileEntry e;
  e.name = name;
  e.path = "/x/" + name;
  e.size = size;
  e.is_dir = dir;
  e.is_file = !dir;
  return e;
}

bool matches(const std::string& json, const files::FileEntry& entry, const GlobalPropertyValues* globals = nullptr) {
  // Kept in a named local so that its children are still alive while nodes is evaluated.
  auto g = group(json);
  auto nodes = select_search_conditions(g.children);
  return filter_group_matches(nodes, g.logic, entry, globals);
}

// The value is pasted in as raw JSON, so a text has to bring its own quotes, and extra must start
// with a comma, as in ,"sizeUnit":"MB".
std::string cond(const std::string& property, const std::string& op, const std::string& value,
                 const std::string& extra = "") {
  return R"({"logic":"and","children":[{"type":"condition","id":"c","property":")" + property +
         R"(","operator":")" + op + R"(","value":)" + value + extra + "}]}";
}

TEST(FilterEvaluation, CaseTable) {
  // The table stores the addresses of rated and no_slot, so both are declared before it. The
  // rating of 5 in no_slot would pass gte 4, but without has_rating_slot it does not count.
  GlobalPropertyValues rated;
  rated.has_rating_slot = true;
  rated.has_tags_slot = true;
  rated.rating = 4;
  GlobalPropertyValues no_slot;
  no_slot.rating = 5;
  // A condition that cannot be used, such as an unknown property or a text as size, is dropped and
  // the entry passes. A missing rating or tags slot makes the condition false instead, even for
  // is_empty. One MB is 1024 * 1024 = 1048576 bytes, so gt 1 begins at 1048577. Reading kB as 1000
  // bytes would let the 2000 pass. A folder called A.JPG has no extension to match, and p.jpg as a
  // folder is of type Folder.
  struct Case {
    std::string name;
    std::string filter;
    files::FileEntry entry;
    const GlobalPropertyValues* globals;
    bool result;
  } cases[] = {
      {"empty group", R"({"logic":"and","children":[{"type":"group","id":"g","logic":"or","children":[]}]})",
       file("a"), nullptr, true},
      {"or with one true", R"({"logic":"or","children":[)"
                           R"({"type":"condition","id":"1","property":"name","operator":"is","value":"zz"},)"
                           R"({"type":"condition","id":"2","property":"name","operator":"is","value":"a"}]})",
       file("a"), nullptr, true},
      {"unknown property dropped", cond("colour", "is", "\"red\""), file("a"), nullptr, true},
      {"name contains", cond("name", "contains", "\"REP\""), file("Annual report.pdf"), nullptr, true},
      {"name is", cond("name", "is", "\"report.pdf\""), file("Report.PDF"), nullptr, true},
      {"extension", cond("extension", "is", "\"jpg\""), file("A.JPG"), nullptr, true},
      {"folder extension", cond("extension", "is", "\"jpg\""), file("A.JPG", 0, true), nullptr, false},
      {"size MB", cond("size", "gt", "1", R"(,"sizeUnit":"MB")"), file("a", 1048577), nullptr, true},
      {"size MB edge", cond("size", "gt", "1", R"(,"sizeUnit":"MB")"), file("a", 1048576), nullptr, false},
      {"kB counts as MB", cond("size", "gt", "1", R"(,"sizeUnit":"kB")"), file("a", 2000), nullptr, false},
      {"size with a string", cond("size", "gt", "\"x\""), file("a"), nullptr, true},
      {"missing created", cond("created", "is_before", "0"), file("a"), nullptr, true},
      {"type label", cond("type", "is", "\"image\""), file("p.PNG"), nullptr, true},
      {"folder type", cond("type", "is", "\"Folder\""), file("p.jpg", 0, true), nullptr, true},
      {"rating on a walk entry", cond("rating", "gte", "4"), file("a"), nullptr, false},
      {"rating on a member", cond("rating", "gte", "4"), file("a"), &rated, true},
      {"rating without the slot", cond("rating", "gte", "4"), file("a"), &no_slot, false},
      {"tags empty on a member", cond("tags", "is_empty", "null"), file("a"), &rated, true},
      {"tags empty on a walk entry", cond("tags", "is_empty", "null"), file("a"), nullptr, false},
      {"name of spaces is empty", cond("name", "is_empty", "null"), file("   "), nullptr, true},
      {"eq epsilon", cond("size", "eq", "5", R"(,"sizeUnit":"B")"), file("a", 5), nullptr, true},
  };
  for (const Case& c : cases) EXPECT_EQ(matches(c.filter, c.entry, c.globals), c.result) << c.name;
}

TEST(FilterEvaluation, TagsContainIgnoreCase) {
  GlobalPropertyValues g;
  g.has_tags_slot = true;
  g.tags = {"ABCDEF00-0000-0000-0000-000000000000"};
  EXPECT_TRUE(matches(cond("tags", "contains", "\"abcdef00-0000-0000-0000-000000000000\""), file("a"), &g));
  // An exact comparison would find no such tag and let not_contains pass, so this checks that it
  // folds case as well.
  EXPECT_FALSE(matches(cond("tags", "not_contains", "\"abcdef00-0000-0000-0000-000000000000\""), file("a"), &g));
}

// Sets TZ for the life of the object. The variable belongs to the whole process, so the destructor
// puts the old state back, and tzset makes the C library read it again after each change.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    // Copied into a string, because setenv may change what getenv's pointer refers to.
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~LocalZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Empty when TZ was not set, in which case it is removed again; setting it to an empty text
  // would select UTC instead of the system's zone.
  std::optional<std::string> old_;
};

TEST(FilterEvaluation, DayComparisonInLocalTime) {
  LocalZone zone("Europe/Berlin");
  // 2024-06-10 23:30 and 00:10 local (UTC+2).
  const std::int64_t late = 1718055000000;   // 21:30Z
  const std::int64_t early = 1717971000000;  // 22:10Z the day before: 00:10 local on the 10th
  files::FileEntry e = file("a");
  e.modified = early;
  // In UTC early falls on the 9th and late on the 10th, so comparing UTC days or raw milliseconds
  // would put early before late. In Berlin both fall on the 10th, which makes them equal.
  EXPECT_TRUE(matches(cond("modified", "is", std::to_string(late)), e));
  EXPECT_FALSE(matches(cond("modified", "is_before", std::to_string(late)), e));
  EXPECT_TRUE(matches(cond("modified", "is_on_or_before", std::to_string(late)), e));
}

TEST(FilterEvaluation, DayStartAcrossMidnightDaylightChanges) {
  {
    // Santiago moved its clocks from 24:00 to 01:00 on 2022-09-11: that midnight never happened.
    LocalZone zone("America/Santiago");
    // Without a midnight there is no start to return, so the answer is nullopt and not the 01:00
    // that the clocks jumped to. The following day has a start again.
    EXPECT_EQ(local_day_start_ms(1662872400000 + 2 * 3600000), std::nullopt);  // 02:00 local on the 11th
    EXPECT_TRUE(local_day_start_ms(1662872400000 + 26 * 3600000).has_value());  // the 12th
  }
  {
    // Havana set its clocks back from 01:00 to 00:00 on 2023-11-05: midnight came twice.
    LocalZone zone("America/Havana");
    // Midnight fell at 04:00Z and again at 05:00Z; neither of the two is picked.
    EXPECT_EQ(local_day_start_ms(1699164000000 + 6 * 3600000), std::nullopt);
  }
  {
    LocalZone zone("UTC");
    EXPECT_EQ(local_day_start_ms(86400000 + 5), std::optional<std::int64_t>(86400000));
    // One millisecond before 1970 belongs to the previous day, so the result has to be rounded
    // down; rounding toward zero would give 0.
    EXPECT_EQ(local_day_start_ms(-1), std::optional<std::int64_t>(-86400000));
  }
}

}  // namespace
}  // namespace quorex::search
