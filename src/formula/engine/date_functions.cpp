// The date functions: now, today, parsing, shifting, differences, ranges, formatting and the
// calendar fields, all in the process's local time zone.

#include <clocale>
#include <ctime>
#include <locale.h>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/unicode.h"
#include "formula/engine/arguments.h"
#include "formula/engine/builtins.h"
#include "formula/engine/local_time.h"

namespace quorex::formula {

namespace {

ValueResult date_value(std::int64_t start, std::optional<std::int64_t> end, bool include_time) {
  return FormulaValue{value::Date{start, end, include_time}};
}

// Trimmed of White_Space, ASCII letters lowered.
std::string normalized_unit(std::string_view unit) {
  std::string out(trim_unicode_space(unit));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Expects a unit that normalized_unit has already treated. These units move along the local
// calendar in shift_formula_date, while the shorter ones are plain milliseconds.
bool is_calendar_unit(std::string_view unit) {
  return unit == "day" || unit == "days" || unit == "week" || unit == "weeks" || unit == "month" ||
         unit == "months" || unit == "year" || unit == "years";
}

// Gives day and week a fixed length, which only dateBetween relies on. Months and years have none
// and end in the error, so a difference cannot be asked for in them.
FormulaResult<std::int64_t> date_unit_milliseconds(std::string_view raw) {
  std::string unit = normalized_unit(raw);
  if (unit == "ms" || unit == "millisecond" || unit == "milliseconds") return 1;
  if (unit == "second" || unit == "seconds") return 1000;
  if (unit == "minute" || unit == "minutes") return 60000;
  if (unit == "hour" || unit == "hours") return 3600000;
  if (unit == "day" || unit == "days") return 86400000;
  if (unit == "week" || unit == "weeks") return 604800000;
  return fail(formula_errors::date_unit(unit));
}

// Units up to the hour are added to the instant. Longer ones move the local calendar date and
// convert back, which keeps the clock time: one day across a daylight saving change may span 23 or
// 25 hours, where 24 hours would shift the clock reading.
FormulaResult<std::int64_t> shift_formula_date(std::int64_t ms, std::int64_t amount, std::string_view raw_unit,
                                               const date::time_zone* zone) {
  std::string unit = normalized_unit(raw_unit);
  if (!is_calendar_unit(unit)) {
    std::int64_t length = QX_TRY(date_unit_milliseconds(unit));
    std::int64_t delta, out;
    if (__builtin_mul_overflow(amount, length, &delta) || __builtin_add_overflow(ms, delta, &out)) {
      return fail(formula_errors::date_arithmetic_overflow());
    }
    return out;
  }
  LocalDateTime local = QX_TRY(local_date_time_from_ms(ms, zone));
  if (unit == "day" || unit == "days" || unit == "week" || unit == "weeks") {
    std::int64_t days = amount;
    if ((unit == "week" || unit == "weeks") && __builtin_mul_overflow(amount, std::int64_t{7}, &days)) {
      return fail(formula_errors::date_arithmetic_overflow());
    }
    std::int64_t seconds, total;
    // The product in `seconds` is not read afterwards; it refuses day counts whose length in
    // seconds would not fit 64 bits. The second test guards the sum that is used.
    if (__builtin_mul_overflow(days, std::int64_t{86400}, &seconds) ||
        __builtin_add_overflow(days_from_civil(local.date), days, &total)) {
      return fail(formula_errors::date_arithmetic_overflow());
    }
    CivilDate shifted = civil_from_days(total);
    // Tested before the conversion back, so an unsupported year ends as an error of this function.
    if (!formula_year_supported(shifted.year)) return fail(formula_errors::date_arithmetic_overflow());
    local.date = shifted;
    return ms_from_local_date_time(local, zone);
  }
  std::int64_t months = amount;
  if ((unit == "year" || unit == "years") && __builtin_mul_overflow(amount, std::int64_t{12}, &months)) {
    // Saturating loses nothing, because the next step clamps to 32 bits anyway.
    months = amount < 0 ? INT64_MIN : INT64_MAX;
  }
  // Bounds the amount so that the sum on the next line cannot overflow; whether the year reached
  // is usable is decided further down.
  months = std::max<std::int64_t>(INT32_MIN, std::min<std::int64_t>(INT32_MAX, months));
  // Counts months from year 0. 2024-01-31 plus one month is 24288 + 0 + 1 = 24289, which splits
  // into year 2024 and month 24289 - 24288 + 1 = 2. The division has to round down: a count of -1
  // is month 12 of year -1, whereas rounding toward zero would give month 0.
  std::int64_t count = local.date.year * 12 + (local.date.month - 1) + months;
  count = std::max<std::int64_t>(INT32_MIN, std::min<std::int64_t>(INT32_MAX, count));
  std::int64_t year = floor_div(count, 12);
  auto month = static_cast<unsigned>(count - year * 12 + 1);
  if (!formula_year_supported(year)) return fail(formula_errors::date_out_of_range());
  // A day the target month lacks steps back to its last one: January 31 plus one month is February
  // 29 in 2024 and February 28 in 2023. The shift is therefore not reversible, since taking the
  // month off again gives January 29 or 28.
  unsigned day = local.date.day;
  while (day > 1 && !civil_date_exists(year, month, day)) --day;
  local.date = {year, month, day};
  return ms_from_local_date_time(local, zone);
}

// Serves dateAdd and dateSubtract. The arguments are read from left to right, so the first bad one
// decides the error.
ValueResult date_add(BuiltinArguments& args, BuiltinContext& ctx, bool subtract) {
  value::Date date = QX_TRY(date_argument(args[0]));
  std::int64_t amount = QX_TRY(integer_argument(args[1]));
  std::string unit = QX_TRY(text_argument(args[2], ctx.budget));
  // INT64_MIN has no positive counterpart, so its negation saturates.
  if (subtract) amount = amount == INT64_MIN ? INT64_MAX : -amount;
  std::int64_t start = QX_TRY(shift_formula_date(date.start, amount, unit, ctx.time_zone));
  std::optional<std::int64_t> end;
  // A range moves as a whole, but its ends are shifted separately and may each cross different
  // clock changes or month lengths.
  if (date.end) end = QX_TRY(shift_formula_date(*date.end, amount, unit, ctx.time_zone));
  return date_value(start, end, date.includeTime);
}

// First date minus second, so the result is positive when the first is later. Only the starts
// count, and fractions are kept: 36 hours in days is 1.5.
ValueResult date_between(BuiltinArguments& args, BuiltinContext& ctx) {
  value::Date a = QX_TRY(date_argument(args[0]));
  value::Date b = QX_TRY(date_argument(args[1]));
  std::string unit = QX_TRY(text_argument(args[2], ctx.budget));
  std::int64_t diff;
  // On overflow the order of the two dates gives the sign of the saturated value.
  if (__builtin_sub_overflow(a.start, b.start, &diff)) diff = a.start < b.start ? INT64_MIN : INT64_MAX;
  std::int64_t length = QX_TRY(date_unit_milliseconds(unit));
  return finite_number(static_cast<double>(diff) / static_cast<double>(length), "dateBetween");
}

// parseDate's two forms.

bool digits(std::string_view text, std::size_t at, std::size_t count, std::int64_t& out) {
  // Needs exactly `count` ASCII digits from `at`. `out` may hold a partial value after a failure,
  // so it is valid only when the result is true.
  if (at + count > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

// Reads a full timestamp from fixed columns, with no trimming. An empty result is not yet an
// error: parse_formula_date then tries the plain date form.
std::optional<std::int64_t> parse_rfc3339(std::string_view t) {
  std::int64_t y, mo, d, h, mi, s;
  // Twenty characters is the shortest timestamp, nineteen up to the seconds and one for the zone.
  // The length test comes before the direct indexing that relies on it.
  if (!digits(t, 0, 4, y) || t.size() < 20 || t[4] != '-' || !digits(t, 5, 2, mo) || t[7] != '-' ||
      !digits(t, 8, 2, d)) {
    return std::nullopt;
  }
  if (t[10] != 'T' && t[10] != 't' && t[10] != ' ') return std::nullopt;
  if (!digits(t, 11, 2, h) || t[13] != ':' || !digits(t, 14, 2, mi) || t[16] != ':' || !digits(t, 17, 2, s)) {
    return std::nullopt;
  }
  // Second 60 is accepted and simply added, so 23:59:60Z becomes 00:00:00 of the next day.
  if (!civil_date_exists(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) || h > 23 || mi > 59 || s > 60) {
    return std::nullopt;
  }
  std::size_t i = 19;
  std::int64_t ms = 0;
  if (i < t.size() && t[i] == '.') {
    ++i;
    std::size_t n = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      // Only three digits count and the rest are consumed without rounding: ".1239" gives 123.
      // Shorter fractions are padded below, so ".5" gives 500.
      if (n < 3) ms = ms * 10 + (t[i] - '0');
      ++n;
      ++i;
    }
    if (n == 0) return std::nullopt;
    for (std::size_t k = n; k < 3; ++k) ms *= 10;
  }
  std::int64_t offset = 0;
  std::string_view zone = t.substr(i);
  if (zone == "Z" || zone == "z") {
    offset = 0;
  } else {
    int sign = 0;
    // Length of the sign in bytes; one accepted minus sign takes three.
    std::size_t skip = 1;
    if (zone.starts_with("+")) {
      sign = 1;
    } else if (zone.starts_with("-")) {
      sign = -1;
    } else if (zone.starts_with("\xE2\x88\x92")) {
      sign = -1;
      skip = 3;
    }
    std::int64_t oh, om;
    // A sign of 0 means no zone was found. A timestamp without one is refused, not read as local
    // time.
    if (!sign || zone.size() != skip + 5 || !digits(zone, skip, 2, oh) || zone[skip + 2] != ':' ||
        !digits(zone, skip + 3, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    offset = sign * (oh * 3600 + om * 60);
  }
  std::int64_t days = days_from_civil({y, static_cast<unsigned>(mo), static_cast<unsigned>(d)});
  // The offset is subtracted because the text gives local time: 10:00+02:00 is 08:00 in UTC.
  std::int64_t seconds = days * 86400 + h * 3600 + mi * 60 + s - offset;
  return seconds * 1000 + ms;
}

void skip_white_space(std::string_view text, std::size_t& at) {
  while (at < text.size()) {
    auto i = static_cast<int32_t>(at);
    UChar32 c;
    U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
    // Malformed UTF-8 gives a negative code point and ends the run. `at` moves only past white
    // space, so it is left at the start of the first other character.
    if (c < 0 || !u_isUWhiteSpace(c)) return;
    at = static_cast<std::size_t>(i);
  }
}

// Leaves `at` behind the last digit taken, even when it fails for too few digits. Digits beyond
// the maximum stay unread, to be rejected by the caller's next check.
bool read_number(std::string_view text, std::size_t& at, std::size_t min_digits, std::size_t max_digits,
                 std::int64_t& out) {
  std::size_t n = 0;
  out = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && n < max_digits) {
    // Needed for signed years, which have no limit on their digits.
    if (__builtin_mul_overflow(out, std::int64_t{10}, &out) || __builtin_add_overflow(out, text[at] - '0', &out)) {
      return false;
    }
    ++at;
    ++n;
  }
  return n >= min_digits;
}

ValueResult parse_formula_date(std::string_view text, const date::time_zone* zone) {
  // A timestamp names an instant and keeps its time; the plain form below stands for midnight in
  // the given zone and is marked as having no time.
  if (auto ms = parse_rfc3339(text)) return date_value(*ms, std::nullopt, true);
  std::size_t at = 0;
  skip_white_space(text, at);
  std::int64_t year;
  int sign = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) sign = text[at++] == '-' ? -1 : 1;
  // Without a sign a year has at most four digits: "12024-01-01" stops after 1202 and fails at the
  // missing dash, while "+12024-01-01" is read whole.
  if (!read_number(text, at, 1, sign ? SIZE_MAX : 4, year)) return fail(formula_errors::date_parse());
  if (sign < 0) year = -year;
  std::int64_t month, day;
  if (at >= text.size() || text[at++] != '-') return fail(formula_errors::date_parse());
  // White space may stand before each number but not before a dash or at the end: "2024- 3- 5"
  // passes, "2024 -3-5" does not.
  skip_white_space(text, at);
  if (!read_number(text, at, 1, 2, month)) return fail(formula_errors::date_parse());
  if (at >= text.size() || text[at++] != '-') return fail(formula_errors::date_parse());
  skip_white_space(text, at);
  if (!read_number(text, at, 1, 2, day) || at != text.size()) return fail(formula_errors::date_parse());
  // An impossible day such as 2023-02-29 is an error here, whereas the month shift steps it back.
  if (!civil_date_exists(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) {
    return fail(formula_errors::date_parse());
  }
  LocalDateTime local;
  local.date = {year, static_cast<unsigned>(month), static_cast<unsigned>(day)};
  return date_value(QX_TRY(ms_from_local_date_time(local, zone)), std::nullopt, false);
}

// formatDate: the token rewriting, then the C locale's strftime for each directive it knows.

constexpr std::pair<std::string_view, std::string_view> kTokens[] = {
    {"YYYY", "%Y"}, {"YY", "%y"}, {"MMMM", "%B"}, {"MMM", "%b"}, {"MM", "%m"},
    {"DD", "%d"},   {"HH", "%H"}, {"mm", "%M"},   {"ss", "%S"},
};

std::string rewrite_tokens(std::string pattern) {
  // Each pass works on the result of the one before, so the longer tokens must come first: with YY
  // ahead of YYYY, a full year would turn into "%y%y". "MMMM DD, YYYY" ends as "%B %d, %Y".
  for (auto [token, directive] : kTokens) {
    std::string out;
    std::size_t from = 0;
    while (true) {
      std::size_t at = pattern.find(token, from);
      if (at == std::string::npos) break;
      out.append(pattern, from, at - from);
      out += directive;
      from = at + token.size();
    }
    out.append(pattern, from);
    pattern = std::move(out);
  }
  return pattern;
}

FormulaError unsupported_directive(std::string_view directive) {
  return formula_error_with_message(error_code::date_format,
                                    fmt::format("formatDate() does not support the directive {}", directive));
}

// The conversions a C-locale strftime knows, and those it takes after E or O.
constexpr std::string_view kConversions = "aAbBcCdDeFgGhHIjklmMnpPrRsStTuUVwWxXyYzZ%";
constexpr std::string_view kEConversions = "cCxXyY";
constexpr std::string_view kOConversions = "deHImMSuUVwWy";

// Years keep at least four digits, as the YYYY token promises (and POSIX's %F).
std::string four_digit_year(std::int64_t year) {
  // The sign does not count toward the width: -5 gives "-0005", and 12024 keeps its five digits.
  return year < 0 ? fmt::format("-{:04}", -year) : fmt::format("{:04}", year);
}

// Copies ordinary characters and expands the directives one at a time, so an unknown one is
// reported by itself and a few can be printed without strftime. `t` must be the local reading of
// `ms` in `zone`, because both are used side by side.
FormulaResult<std::string> print_date(std::string_view pattern, const LocalDateTime& t, std::int64_t ms,
                                      const date::time_zone* zone) {
  // Made on the first call and kept for the life of the process, so month and day names do not
  // follow the process's locale. If it cannot be made, the plain strftime steps in.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  const FormulaZoneAt at = formula_zone_at(ms, zone);
  const std::int64_t days = days_from_civil(t.date);
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0.
  tm.tm_year = static_cast<int>(t.date.year - 1900);
  tm.tm_mon = static_cast<int>(t.date.month) - 1;
  tm.tm_mday = static_cast<int>(t.date.day);
  tm.tm_hour = static_cast<int>(t.hour);
  tm.tm_min = static_cast<int>(t.minute);
  tm.tm_sec = static_cast<int>(t.second);
  // ISO weekdays run from Monday 1 to Sunday 7; the remainder turns Sunday into the 0 that std::tm
  // expects.
  tm.tm_wday = static_cast<int>(iso_weekday(days) % 7);
  tm.tm_yday = static_cast<int>(days - days_from_civil({t.date.year, 1, 1}));
  tm.tm_isdst = 0;  // %z prints nothing for a negative flag; the offset and name are set below
  tm.tm_gmtoff = static_cast<long>(at.offset);
  // Borrows the characters of `at`, which therefore has to live until the last strftime call.
  tm.tm_zone = at.abbreviation.c_str();

  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out += pattern[i];
      continue;
    }
    std::size_t start = i;
    if (i + 1 >= pattern.size()) {
      return fail(formula_error_with_message(error_code::date_format, "formatDate() pattern ends with a lone %"));
    }
    char d = pattern[++i];
    bool known = kConversions.find(d) != std::string_view::npos;
    // After E or O the next character is the real conversion and has its own set of allowed
    // letters. A pattern that ends in "%E" skips this branch and is refused, since E alone is not
    // a conversion.
    if ((d == 'E' || d == 'O') && i + 1 < pattern.size()) {
      std::string_view allowed = d == 'E' ? kEConversions : kOConversions;
      d = pattern[++i];
      known = allowed.find(d) != std::string_view::npos;
    }
    if (!known) {
      // The directive with the whole character that follows the %.
      while (i + 1 < pattern.size() && (static_cast<unsigned char>(pattern[i + 1]) & 0xC0) == 0x80) ++i;
      return fail(unsupported_directive(pattern.substr(start, i - start + 1)));
    }
    // Also reached by "%EY", because `d` holds the letter after the modifier.
    if (d == 'Y' || d == 'F') {
      out += four_digit_year(t.date.year);
      if (d == 'F') out += fmt::format("-{:02}-{:02}", t.date.month, t.date.day);
    } else if (d == 's') {
      // The instant itself: strftime would read the process's zone instead of the value's.
      out += fmt::format("{}", floor_div(ms, 1000));
    } else {
      // strftime needs a terminated string, which a view into the pattern is not.
      const std::string directive(pattern.substr(start, i - start + 1));
      char buffer[128];
      // strftime fills the buffer while the arguments are evaluated, before append reads it. Its
      // return value is the number of bytes written, so an empty expansion adds nothing.
      out.append(buffer, c_locale ? strftime_l(buffer, sizeof buffer, directive.c_str(), &tm, c_locale)
                                     : std::strftime(buffer, sizeof buffer, directive.c_str(), &tm));
    }
  }
  return out;
}

// Prints only the start; the end of a range is ignored.
ValueResult format_date(BuiltinArguments& args, BuiltinContext& ctx) {
  value::Date date = QX_TRY(date_argument(args[0]));
  std::string pattern = QX_TRY(text_argument(args[1], ctx.budget));
  // Charged before the rewrite, whose nine passes each build a copy no longer than the pattern, as
  // a directive has no more characters than its token.
  QX_TRY_VOID(charge_construction_memory(ctx.budget, saturating_mul(9, pattern.size())));
  std::string rewritten = rewrite_tokens(std::move(pattern));
  // Tested before any directive is expanded, so an oversized pattern costs no formatting.
  if (rewritten.size() + 64 > kFormulaTextLimit) return fail(formula_errors::text_limit());
  LocalDateTime local = QX_TRY(local_date_time_from_ms(date.start, ctx.time_zone));
  QX_TRY_VOID(charge_construction_memory(ctx.budget, rewritten.size() + 64));
  return make_text_value(QX_TRY(print_date(rewritten, local, date.start, ctx.time_zone)));
}

// An ISO week belongs to the year that holds its Thursday. For Friday 2021-01-01 that Thursday is
// 2020-12-31, 365 days after 2020-01-01; 365 / 7 is 52, plus 1 gives week 53.
unsigned iso_week(std::int64_t days) {
  std::int64_t thursday = days - (iso_weekday(days) - 1) + 3;
  CivilDate c = civil_from_days(thursday);
  std::int64_t first = days_from_civil({c.year, 1, 1});
  return static_cast<unsigned>((thursday - first) / 7 + 1);
}

ValueResult calendar_field(std::string_view name, BuiltinArguments& args, const date::time_zone* zone) {
  value::Date date = QX_TRY(date_argument(args[0]));
  LocalDateTime t = QX_TRY(local_date_time_from_ms(date.start, zone));
  double out;
  if (name == "minute") {
    out = t.minute;
  } else if (name == "hour") {
    out = t.hour;
  } else if (name == "day") {
    // The weekday, Monday 1 to Sunday 7, not the day of the month.
    out = iso_weekday(days_from_civil(t.date));
  } else if (name == "week") {
    out = iso_week(days_from_civil(t.date));
  } else if (name == "month") {
    out = t.date.month;
  } else {
    // Stands for "year" without testing it, so a new field needs its own branch above as well as
    // its name in call_date_function.
    out = static_cast<double>(t.date.year);
  }
  return finite_number(out, name);
}

}  // namespace

std::optional<ValueResult> call_date_function(std::string_view name, BuiltinArguments& args, BuiltinContext& ctx) {
  // The time comes from the context, not from the clock, so every call made with one context sees
  // the same instant.
  if (name == "now") return date_value(ctx.now_ms, std::nullopt, true);
  if (name == "today") {
    // The lambda gives QX_TRY a function returning ValueResult to leave from. An error then counts
    // as this family's answer, distinct from the empty optional that disowns the name.
    return [&]() -> ValueResult {
      LocalDateTime t = QX_TRY(local_date_time_from_ms(ctx.now_ms, ctx.time_zone));
      // Midnight is found on the local clock; cutting the milliseconds to whole days would give
      // midnight in UTC.
      t.hour = t.minute = t.second = t.millisecond = 0;
      return date_value(QX_TRY(ms_from_local_date_time(t, ctx.time_zone)), std::nullopt, false);
    }();
  }
  if (name == "parseDate") {
    return [&]() -> ValueResult { return parse_formula_date(QX_TRY(text_argument(args[0], ctx.budget)), ctx.time_zone); }();
  }
  if (name == "dateAdd") return date_add(args, ctx, false);
  if (name == "dateSubtract") return date_add(args, ctx, true);
  if (name == "dateBetween") return date_between(args, ctx);
  if (name == "dateRange") {
    return [&]() -> ValueResult {
      value::Date a = QX_TRY(date_argument(args[0]));
      value::Date b = QX_TRY(date_argument(args[1]));
      // Uses the start of both dates, so the end of a range given as the second argument is
      // dropped. The order is not checked, and the end may lie before the start.
      return date_value(a.start, b.start, a.includeTime || b.includeTime);
    }();
  }
  if (name == "dateStart" || name == "dateEnd") {
    return [&]() -> ValueResult {
      value::Date a = QX_TRY(date_argument(args[0]));
      // A date without an end answers dateEnd with its start.
      std::int64_t at = name == "dateEnd" && a.end ? *a.end : a.start;
      return date_value(at, std::nullopt, a.includeTime);
    }();
  }
  if (name == "formatDate") return format_date(args, ctx);
  if (name == "timestamp") {
    return [&]() -> ValueResult {
      return finite_number(static_cast<double>(QX_TRY(date_argument(args[0])).start), name);
    }();
  }
  if (name == "fromTimestamp") {
    return [&]() -> ValueResult {
      // Goes through the integer reading, so a numeric text is accepted here although
      // date_argument refuses texts.
      std::int64_t ms = QX_TRY(integer_argument(args[0]));
      // The converted value is discarded; the call only tests that the instant has a local
      // reading.
      if (!local_date_time_from_ms(ms, ctx.time_zone)) return fail(formula_errors::timestamp_out_of_range());
      return date_value(ms, std::nullopt, true);
    }();
  }
  if (name == "minute" || name == "hour" || name == "day" || name == "week" || name == "month" || name == "year") {
    return calendar_field(name, args, ctx.time_zone);
  }
  // Not an error: it tells the dispatcher to ask the next family.
  return std::nullopt;
}

}  // namespace quorex::formula
