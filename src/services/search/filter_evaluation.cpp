/*
 * Decides whether a file entry passes a tree of filter conditions. A node is either a group, which
 * recurses into its children with And or Or, or a condition, whose property is turned into a text,
 * number, list or "no value" and then compared by an operator name. Conditions on tags, rating and
 * calendar need the separate global values, and fail without them. Comparison is lenient: an
 * operator that is unknown for the value's type, or an expected value of another type, lets the
 * entry pass. Dates are compared by local calendar day, through the midnight helpers.
 */
#include "services/search/filter_evaluation.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "core/overloaded.h"
#include "core/unicode.h"
#include "services/files/file_category.h"

namespace quorex::search {

namespace {

// Holds the file properties and the global ones together; a name missing here is dropped by
// select_search_conditions before any matching.
constexpr std::string_view kKnown[] = {"name",     "type", "size", "created", "modified",
                                       "extension", "tags", "rating", "calendar"};

bool is_global(std::string_view property) {
  return property == "tags" || property == "rating" || property == "calendar";
}

bool known(std::string_view property) {
  for (auto k : kKnown) {
    if (k == property) return true;
  }
  return false;
}

// Converting an out-of-range double to an integer is undefined, so the limits are tested first.
// The upper literal rounds to 2^63, one above the largest int64, hence ">=" and not ">". NaN
// becomes 0.
std::int64_t clamp_instant(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// Plain division rounds toward zero, which would put -1 ms into second 0; rounding down gives -1,
// so instants before 1970 land in the right second and day. The divisor must not be 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The one local midnight of a calendar date, none when it is skipped or doubled.
std::optional<std::int64_t> local_midnight(int year, int month, int day) {
  // Year and month are in tm form: years since 1900 and months from 0. Midnight is tried once as
  // standard and once as summer time.
  std::optional<std::time_t> found;
  for (int dst : {0, 1}) {
    std::tm wanted{};
    wanted.tm_year = year;
    wanted.tm_mon = month;
    wanted.tm_mday = day;
    wanted.tm_isdst = dst;
    std::time_t t = std::mktime(&wanted);
    std::tm back{};
    if (::localtime_r(&t, &back) == nullptr) continue;
    // mktime shifts a time that does not exist as asked instead of refusing it, so the result
    // counts only if it reads back as the same date, 00:00:00 and the same summer-time flag.
    if (back.tm_year != year || back.tm_mon != month || back.tm_mday != day || back.tm_hour != 0 || back.tm_min != 0 ||
        back.tm_sec != 0 || back.tm_isdst != dst) {
      continue;
    }
    // Both tries held with different instants: the clocks went back over midnight and it occurs
    // twice.
    if (found && *found != t) return std::nullopt;
    found = t;
  }
  if (!found) return std::nullopt;
  return static_cast<std::int64_t>(*found) * 1000;
}

// Moves a date stored as a UTC instant to the local midnight of the same calendar date. In a UTC-5
// zone, 00:00 UTC on the 10th is still the evening of the 9th; the result is 05:00 UTC on the
// 10th, so day comparisons see the 10th.
std::optional<std::int64_t> utc_date_local_midnight(std::int64_t ms) {
  std::time_t t = static_cast<std::time_t>(floor_div(ms, 1000));
  std::tm utc{};
  if (::gmtime_r(&t, &utc) == nullptr) return std::nullopt;
  return local_midnight(utc.tm_year, utc.tm_mon, utc.tm_mday);
}

std::string extension_of(const files::FileEntry& entry) {
  if (entry.is_dir) return {};
  std::size_t dot = entry.name.rfind('.');
  // A leading dot does count here: ".bashrc" gives "bashrc". A trailing dot gives an empty
  // extension.
  if (dot == std::string::npos || dot + 1 == entry.name.size()) return {};
  return to_lower_full(std::string_view(entry.name).substr(dot + 1));
}

// The global branches dereference globals without a test, so the caller must have ruled out null.
// An unset date, rating or calendar gives the "no value" state.
ActualValue actual_value(std::string_view property, const files::FileEntry& entry,
                         const GlobalPropertyValues* globals) {
  if (property == "name") return entry.name;
  if (property == "type") return std::string(files::entry_kind_label(entry.name, entry.is_dir));
  if (property == "size") return static_cast<double>(entry.size);
  if (property == "created") return entry.created ? ActualValue(static_cast<double>(*entry.created)) : ActualValue();
  if (property == "modified") return entry.modified ? ActualValue(static_cast<double>(*entry.modified)) : ActualValue();
  if (property == "extension") return extension_of(entry);
  if (property == "tags") return globals->tags;
  if (property == "rating") return globals->rating ? ActualValue(*globals->rating) : ActualValue();
  if (property == "calendar") {
    if (!globals->calendar) return {};
    auto [instant, include_time] = *globals->calendar;
    if (!include_time) {
      // instant is a copy, so the stored value is untouched; if that date has no single local
      // midnight, the instant is used as it is.
      if (auto midnight = utc_date_local_midnight(instant)) instant = *midnight;
    }
    return static_cast<double>(instant);
  }
  return {};
}

bool text_is_empty(const std::string& text) { return trim_unicode_space(text).empty(); }

// Text of white space only counts as empty; a number does not, not even 0.
bool is_empty(const ActualValue& actual) {
  return std::visit(Overloaded{[](std::monostate) { return true; },
                               [](const std::string& s) { return text_is_empty(s); }, [](double) { return false; },
                               [](const std::vector<std::string>& l) { return l.empty(); }},
                    actual);
}

bool day_compare(std::string_view op, double a, double e, bool& known_op) {
  known_op = true;
  auto da = local_day_start_ms(clamp_instant(a));
  auto de = local_day_start_ms(clamp_instant(e));
  // Tested before the missing-day check, so an unknown operator is reported through known_op even
  // when a day could not be found.
  if (op != "is" && op != "is_not" && op != "is_before" && op != "is_after" && op != "is_on_or_before" &&
      op != "is_on_or_after") {
    known_op = false;
    return true;
  }
  // Without a single local midnight on either side the comparison fails, "is_not" included.
  if (!da || !de) return false;
  if (op == "is") return *da == *de;
  if (op == "is_not") return *da != *de;
  if (op == "is_before") return *da < *de;
  if (op == "is_after") return *da > *de;
  if (op == "is_on_or_before") return *da <= *de;
  return *da >= *de;
}

}  // namespace

std::optional<std::int64_t> local_day_start_ms(std::int64_t ms) {
  std::time_t t = static_cast<std::time_t>(floor_div(ms, 1000));
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return std::nullopt;
  return local_midnight(local.tm_year, local.tm_mon, local.tm_mday);
}

// Copies the tree with only the conditions on known properties, keeping group ids and logic.
std::vector<filter::FilterNode> select_search_conditions(const std::vector<filter::FilterNode>& nodes) {
  std::vector<filter::FilterNode> kept;
  for (const auto& node : nodes) {
    if (const auto* condition = std::get_if<filter::Condition>(&node)) {
      if (known(condition->property)) kept.push_back(*condition);
    } else {
      const auto& group = std::get<filter::Group>(node);
      filter::Group selected{group.id, group.logic, select_search_conditions(group.children)};
      // A group left without children must go, because filter_group_matches accepts an empty
      // group: inside an Or it would let everything through.
      if (!selected.children.empty()) kept.push_back(std::move(selected));
    }
  }
  return kept;
}

bool filter_group_matches(const std::vector<filter::FilterNode>& nodes, filter::FilterLogic logic,
                          const files::FileEntry& entry, const GlobalPropertyValues* globals) {
  // No conditions means no restriction, for Or as well as And.
  if (nodes.empty()) return true;
  if (logic == filter::FilterLogic::Or) {
    for (const auto& node : nodes) {
      if (filter_node_matches(node, entry, globals)) return true;
    }
    return false;
  }
  for (const auto& node : nodes) {
    if (!filter_node_matches(node, entry, globals)) return false;
  }
  return true;
}

bool filter_node_matches(const filter::FilterNode& node, const files::FileEntry& entry,
                         const GlobalPropertyValues* globals) {
  if (const auto* group = std::get_if<filter::Group>(&node)) {
    return filter_group_matches(group->children, group->logic, entry, globals);
  }
  const auto& condition = std::get<filter::Condition>(node);
  const std::string& property = condition.property;
  if (is_global(property)) {
    // These checks come before any operator, so without the slot even "is_empty" fails. A slot
    // that is present but holds no value goes on to the comparison.
    if (globals == nullptr) return false;
    if (property == "tags" && !globals->has_tags_slot) return false;
    if (property == "rating" && !globals->has_rating_slot) return false;
    if (property == "calendar" && !globals->has_calendar_slot) return false;
  } else if (!is_file_property(property)) {
    return false;
  }
  // A copy, so that converting the size to bytes leaves the condition itself unchanged.
  std::optional<filter::FilterValue> expected = condition.value;
  if (property == "size" && expected) {
    if (const double* n = std::get_if<double>(&*expected)) expected = filter::FilterValue(size_in_bytes(*n, condition.sizeUnit));
  }
  return filter_condition_matches(condition.operator_, actual_value(property, entry, globals), expected);
}

bool filter_condition_matches(std::string_view op, const ActualValue& actual,
                              const std::optional<filter::FilterValue>& expected) {
  // The emptiness operators come first because they need no expected value and must still see a
  // missing one.
  if (op == "is_empty") return is_empty(actual);
  if (op == "is_not_empty") return !is_empty(actual);
  // A missing value passes the remaining operators: an unrated file passes "gte" 4.
  if (std::holds_alternative<std::monostate>(actual)) return true;
  if (const auto* text = std::get_if<std::string>(&actual)) {
    const std::string* wanted = expected ? std::get_if<std::string>(&*expected) : nullptr;
    if (wanted == nullptr) return true;
    // Both sides are lower-cased, so case does not matter. An empty wanted text is found in any
    // text: "contains" passes and "not_contains" fails.
    const std::string a = to_lower_full(*text);
    const std::string e = to_lower_full(*wanted);
    if (op == "contains") return a.find(e) != std::string::npos;
    if (op == "not_contains") return a.find(e) == std::string::npos;
    if (op == "is" || op == "equals") return a == e;
    if (op == "is_not" || op == "not_equals") return a != e;
    if (op == "starts_with") return a.starts_with(e);
    if (op == "ends_with") return a.ends_with(e);
    return true;
  }
  if (const double* number = std::get_if<double>(&actual)) {
    const double* wanted = expected ? std::get_if<double>(&*expected) : nullptr;
    if (wanted == nullptr) return true;
    const double a = *number;
    const double e = *wanted;
    // The tolerance is absolute: 0.1 + 0.2 equals 0.3 here, but two different values of 1 or more
    // are never that close, so byte sizes must match exactly.
    if (op == "eq") return std::fabs(a - e) < 2.220446049250313e-16;
    if (op == "neq") return !(std::fabs(a - e) < 2.220446049250313e-16);
    if (op == "lt") return a < e;
    if (op == "lte") return a <= e;
    if (op == "gt") return a > e;
    if (op == "gte") return a >= e;
    // What is left may be a day operator, which reads both numbers as milliseconds since 1970.
    bool known_op = false;
    bool result = day_compare(op, a, e, known_op);
    return known_op ? result : true;
  }
  const auto& list = std::get<std::vector<std::string>>(actual);
  const std::string* wanted = expected ? std::get_if<std::string>(&*expected) : nullptr;
  if (wanted == nullptr) return true;
  const std::string e = to_lower_full(*wanted);
  bool any = false;
  // An item must match as a whole: "art" does not find the tag "Party", "party" does.
  for (const auto& item : list) any = any || to_lower_full(item) == e;
  if (op == "contains") return any;
  if (op == "not_contains") return !any;
  return true;
}

double size_in_bytes(double n, const std::optional<std::string>& unit) {
  if (unit && *unit == "B") return n;
  if (unit && *unit == "KB") return n * 1024;
  if (unit && *unit == "GB") return n * 1024 * 1024 * 1024;
  // No unit, or one not spelled exactly as above, counts as MB: 1.5 gives 1572864.
  return n * 1024 * 1024;
}

bool is_file_property(std::string_view property) {
  return property == "name" || property == "type" || property == "size" || property == "created" ||
         property == "modified" || property == "extension";
}

// True as soon as one condition at any depth uses tags, rating or calendar; an empty group gives
// false.
bool uses_global_property(const filter::FilterNode& node) {
  if (const auto* condition = std::get_if<filter::Condition>(&node)) return is_global(condition->property);
  for (const auto& child : std::get<filter::Group>(node).children) {
    if (uses_global_property(child)) return true;
  }
  return false;
}

}  // namespace quorex::search
