// The date functions under fixed time zones: UTC, and Europe/Berlin with its skipped hour on
// 2024-03-31 and its repeated hour on 2024-10-27.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

// The text has no "end" key, so a value that still carries an end does not compare equal to it.
// dateRange results are therefore spelled out in full, while dateEnd(dateRange(1, 2)) can be
// matched with this helper.
std::string date(std::int64_t start, bool include_time) {
  return R"({"kind":"date","start":)" + std::to_string(start) + R"(,"includeTime":)" +
         (include_time ? "true" : "false") + "}";
}

constexpr std::int64_t kHour = 3600000;

TEST(FormulaDateFunctions, ParseDateFormsInUtc) {
  // Date-only text means midnight in the local zone, so the millisecond values below hold only
  // while the zone is pinned.
  ScopedTimeZone utc("UTC");
  // The two forms differ in strictness. A plain date may have one-digit parts and a leading space
  // but no trailing one, and a five-digit year needs a plus sign. A date with time needs an offset
  // or Z and refuses the leading space. 10:20:30+02:00 is stored as 08:20:30 UTC, digits past the
  // millisecond are cut (.1239 gives 123), and second 60 equals the start of the next minute. The
  // flag in the result records whether a time was given.
  expect_formulas({
      {R"(parseDate("2024-02-29"))", date(1709164800000, false)},
      {R"(parseDate("2023-02-29"))", "formula-date-parse: parseDate() expects ISO-8601 text"},
      {R"(parseDate("2024-3-5"))", date(1709596800000, false)},
      {R"(parseDate(" 2024-03-05"))", date(1709596800000, false)},
      {R"(parseDate("2024-03-05 "))", "formula-date-parse: parseDate() expects ISO-8601 text"},
      {R"(parseDate("20240-01-01"))", "formula-date-parse: parseDate() expects ISO-8601 text"},
      {R"(year(parseDate("+20240-01-01")))", num("20240.0")},
      {R"(parseDate("2024-03-05T10:20:30+02:00"))", date(1709626830000, true)},
      {R"(parseDate("2024-03-05 10:20:30+02:00"))", date(1709626830000, true)},
      {R"(parseDate("2024-03-05T10:20:30.1239Z"))", date(1709634030123, true)},
      {R"(parseDate("2024-03-05T10:20:30"))", "formula-date-parse: parseDate() expects ISO-8601 text"},
      {R"(parseDate(" 2024-03-05T10:20:30Z"))", "formula-date-parse: parseDate() expects ISO-8601 text"},
      {R"(parseDate("2016-12-31T23:59:60Z") = parseDate("2017-01-01T00:00:00Z"))", boolean(true)},
      {R"(parseDate("2024-13-01"))", "formula-date-parse: parseDate() expects ISO-8601 text"},
  });
}

TEST(FormulaDateFunctions, ShiftsAndDifferences) {
  ScopedTimeZone utc("UTC");
  // Month and year shifts clamp to the last day of the target month, so January 31 plus one month
  // is February 29 in 2024. Amounts are cut to whole numbers (1.9 days moves one day), and
  // subtracting -2 weeks moves 14 days forward. dateAdd trims the unit and ignores its case;
  // dateBetween refuses months, which have no fixed length. dateBetween is first minus second with
  // a fraction: 129600000 / 86400000 = 1.5. Weeks follow ISO rules while year stays the calendar
  // year, so 2021-01-01 is week 53 of year 2021, and Sunday is day 7.
  expect_formulas({
      {R"(dateAdd(parseDate("2024-01-31"), 1, "month") = parseDate("2024-02-29"))", boolean(true)},
      {R"(dateAdd(parseDate("2024-01-31"), 1, " Month ") = parseDate("2024-02-29"))", boolean(true)},
      {R"(dateAdd(parseDate("2024-01-31"), 1, "MONTHS") = parseDate("2024-02-29"))", boolean(true)},
      {R"(dateSubtract(parseDate("2024-03-31"), 1, "month") = parseDate("2024-02-29"))", boolean(true)},
      {R"(dateAdd(parseDate("2024-02-29"), 1, "year") = parseDate("2025-02-28"))", boolean(true)},
      {R"(dateAdd(parseDate("2024-01-01"), 1.9, "days") = parseDate("2024-01-02"))", boolean(true)},
      {R"(dateSubtract(parseDate("2024-01-01"), -2, "weeks") = parseDate("2024-01-15"))", boolean(true)},
      {R"(dateAdd(0, 1, "fortnight"))", "formula-date-unit: Unsupported date unit: fortnight"},
      {R"(dateBetween(0, 1, "months"))", "formula-date-unit: Unsupported date unit: months"},
      {R"(dateBetween(129600000, 0, "days"))", num("1.5")},
      {R"(dateBetween(0, 129600000, "days"))", num("-1.5")},
      {R"(dateAdd(9e18, 1000, "days"))", "formula-date-range: Date is outside the supported range"},
      {R"(dateAdd(9e18, 1, "week") > 0)", "formula-date-range: Date is outside the supported range"},
      {R"(dateAdd(9.2e18, 10000000000, "hours"))", "formula-date-range: Date arithmetic overflowed"},
      {R"(timestamp(dateAdd(0, 2, "ms")))", num("2.0")},
      {R"(dateRange(10, 5))", R"({"kind":"date","start":10,"end":5,"includeTime":true})"},
      {R"(dateEnd(dateStart(7)))", date(7, true)},
      {R"(dateEnd(dateRange(1, 2)))", date(2, true)},
      {R"(timestamp(fromTimestamp(0)))", num("0.0")},
      {R"(fromTimestamp(8.3e18))", "formula-date-range: Timestamp is out of range"},
      {R"(day(parseDate("2024-03-03")))", num("7.0")},
      {R"(week(parseDate("2021-01-01")))", num("53.0")},
      {R"(year(parseDate("2021-01-01")))", num("2021.0")},
      {R"(week(parseDate("2024-12-30")))", num("1.0")},
      {R"(hour(parseDate("2024-03-05T10:20:30Z")) + minute(parseDate("2024-03-05T10:20:30Z")))", num("30.0")},
      {R"(year("x"))", "formula-type: Expected a date-compatible value"},
      {R"(year(-1))", num("1969.0")},
      {R"(year(-62135596800001))", num("0.0")},
  });
}

TEST(FormulaDateFunctions, LocalZoneDecidesCalendarQuestions) {
  {
    // The inner block ends this guard before the New York one is created, so the two zone settings
    // do not overlap.
    ScopedTimeZone utc("UTC");
    EXPECT_EQ(eval("year(0)"), num("1970.0"));
  }
  ScopedTimeZone new_york("America/New_York");
  // Instant 0 is 19:00 on 1969-12-31 in New York, so the same formula gives another year. The
  // parse below goes the other way: local midnight on July 1 is 04:00 UTC, four hours later than
  // it would be under UTC.
  EXPECT_EQ(eval("year(0)"), num("1969.0"));
  EXPECT_EQ(eval(R"(timestamp(parseDate("2024-07-01")))"), num("1719806400000.0"));
}

// Day shifts move the wall clock and hour shifts move elapsed time, and the cases here keep the
// two apart. The long sum packs six hour readings into one number, one per decimal digit: 1, 3, 1,
// 2, 3, 3 gives 131233. Reading them in one formula, out of time order, would expose an offset
// carried over from one instant to the next.
TEST(FormulaDateFunctions, SkippedAndRepeatedLocalTimesInBerlin) {
  ScopedTimeZone berlin("Europe/Berlin");
  // 2024-03-30 02:30 +01:00 plus one day is 02:30 on the night the clock jumps from 02:00 to 03:00.
  EXPECT_EQ(eval(R"(dateAdd(parseDate("2024-03-30T02:30:00+01:00"), 1, "day"))"),
            "formula-date-range: Local date and time does not exist");
  // 2024-10-27 02:30 happens twice; the earlier instant (+02:00) is taken.
  EXPECT_EQ(eval(R"(dateAdd(parseDate("2024-10-26T02:30:00+02:00"), 1, "day") = parseDate("2024-10-27T02:30:00+02:00"))"),
            boolean(true));
  // A calendar day across the spring-forward night keeps the wall clock: 23 hours.
  EXPECT_EQ(eval(R"(dateBetween(dateAdd(parseDate("2024-03-30T12:00:00+01:00"), 1, "day"), parseDate("2024-03-30T12:00:00+01:00"), "hours"))"),
            num("23.0"));
  // Adding 24 hours lands on 13:00 local time, not noon, yet the difference is exactly 1.0 because
  // "day" in dateBetween is a fixed 24 hours of elapsed time.
  EXPECT_EQ(eval(R"(dateBetween(dateAdd(parseDate("2024-03-30T12:00:00+01:00"), 24, "hours"), parseDate("2024-03-30T12:00:00+01:00"), "day"))"),
            num("1.0"));
  // This is the second 02:30 of that night, 01:30 UTC. The pattern prints no offset, so the text
  // is the same as for the first one.
  EXPECT_EQ(eval(R"(formatDate(parseDate("2024-10-27T02:30:00+01:00"), "YYYY-MM-DD HH:mm:ss"))"),
            text("2024-10-27 02:30:00"));
  // The clock changes at 01:00 UTC, so 01:30 UTC already has the +02:00 offset and reads as 03:30.
  EXPECT_EQ(eval(R"(hour(parseDate("2024-03-31T01:30:00Z")))"), num("3.0"));
  // Instants on both sides of each change, out of order: each reads its own offset.
  EXPECT_EQ(eval(R"(hour(parseDate("2024-03-31T00:59:59Z")) * 100000 + hour(parseDate("2024-03-31T01:00:00Z")) * 10000)"
                 R"( + hour(parseDate("2024-03-31T00:59:59Z")) * 1000 + hour(parseDate("2024-10-27T00:59:59Z")) * 100)"
                 R"( + hour(parseDate("2024-10-27T02:00:00Z")) * 10 + hour(parseDate("2024-03-31T01:00:00Z")))"),
            num("131233.0"));
  // Midnight comes before the change that night, so it still has the +01:00 offset and falls at
  // 23:00 UTC on March 30.
  EXPECT_EQ(eval(R"(timestamp(parseDate("2024-03-31")))"), num("1711839600000.0"));
}

TEST(FormulaDateFunctions, NowAndTodayReadTheBatchTime) {
  ScopedTimeZone berlin("Europe/Berlin");
  Evaluation e;
  e.now = 1709634030123;  // 2024-03-05T10:20:30.123Z, 11:20 in Berlin
  EXPECT_EQ(describe(e.run("now()")), date(1709634030123, true));
  // today() is local midnight: 2024-03-05 00:00 in Berlin is 23:00 UTC the day before. It
  // therefore depends on both the batch time and the zone, and carries no time flag.
  EXPECT_EQ(describe(e.run("today()")), date(1709593200000, false));
  EXPECT_EQ(describe(e.run("now() = now()")), boolean(true));
}

TEST(FormulaDateFunctions, FormatDateTokensAndErrors) {
  ScopedTimeZone utc("UTC");
  const std::string at = R"(parseDate("2024-03-05T14:07:09Z"))";
  // The pattern is pasted into the formula text without escaping, so a quote or backslash in it
  // would change the formula being parsed.
  auto format = [&](std::string_view pattern) { return eval("formatDate(" + at + ", \"" + std::string(pattern) + "\")"); };
  EXPECT_EQ(format("YYYY-MM-DD HH:mm:ss"), text("2024-03-05 14:07:09"));
  EXPECT_EQ(format("DD MMMM YYYY"), text("05 March 2024"));
  EXPECT_EQ(format("MMM YY"), text("Mar 24"));
  // Five Ys are not a token of their own. The result agrees with replacing YYYY first and YY
  // afterwards: "%Y" plus "Y" becomes "%%y", which prints as a percent sign and a y.
  EXPECT_EQ(format("YYYYY"), text("%y"));
  // The message repeats the whole directive: with its E modifier where there is one, and with both
  // bytes of a two-byte UTF-8 character, so the error text stays valid UTF-8. A percent sign at
  // the very end has its own message, but "%E" at the end is reported as a directive.
  EXPECT_EQ(format("%q"), "formula-date-format: formatDate() does not support the directive %q");
  EXPECT_EQ(format("%Ek"), "formula-date-format: formatDate() does not support the directive %Ek");
  EXPECT_EQ(format("%\xC3\xA9"), "formula-date-format: formatDate() does not support the directive %\xC3\xA9");
  EXPECT_EQ(format("50%"), "formula-date-format: formatDate() pattern ends with a lone %");
  EXPECT_EQ(format("%E"), "formula-date-format: formatDate() does not support the directive %E");
  // Years before 0 print a minus sign followed by four padded digits, in the YYYY token and in %F
  // alike.
  EXPECT_EQ(eval(R"(formatDate(-62198755200000, "YYYY"))"), text("-0001"));
  EXPECT_EQ(eval(R"(formatDate(-62198755200000, "%F"))"), text("-0001-01-01"));
}

// Each directive of the C locale on a Monday in the first ISO week of the next year, at the
// end of a leap year (winter time), and on a Sunday morning in summer time.
TEST(FormulaDateFunctions, FormatDatePrintsEveryDirectiveOfTheCLocale) {
  // Berlin gives the two instants different offsets and zone names, which %z and %Z need in order
  // to differ between the columns.
  ScopedTimeZone berlin("Europe/Berlin");
  struct Case {
    std::string_view directive, december, july;
  };
  // The dates are picked so that similar directives disagree. Monday 2024-12-30 belongs to ISO
  // week 1 of 2025, so %G is 2025 while %Y is 2024, and %U (weeks from Sunday) gives 52 where %W
  // (weeks from Monday) gives 53. Sunday 2021-07-04 opens a new %U week, 27, but still closes week
  // 26 for %W and %V. The single-digit day and hour separate space padding (%e, %k, %l) from zero
  // padding (%d, %H, %I). Newline and tab are expected as two-character escapes.
  const Case cases[] = {
      {"%a", "Mon", "Sun"},
      {"%A", "Monday", "Sunday"},
      {"%b", "Dec", "Jul"},
      {"%B", "December", "July"},
      {"%c", "Mon Dec 30 14:07:09 2024", "Sun Jul  4 09:05:04 2021"},
      {"%C", "20", "20"},
      {"%d", "30", "04"},
      {"%D", "12/30/24", "07/04/21"},
      {"%e", "30", " 4"},
      {"%F", "2024-12-30", "2021-07-04"},
      {"%g", "25", "21"},
      {"%G", "2025", "2021"},
      {"%h", "Dec", "Jul"},
      {"%H", "14", "09"},
      {"%I", "02", "09"},
      {"%j", "365", "185"},
      {"%k", "14", " 9"},
      {"%l", " 2", " 9"},
      {"%m", "12", "07"},
      {"%M", "07", "05"},
      {"%n", "\\n", "\\n"},
      {"%p", "PM", "AM"},
      {"%P", "pm", "am"},
      {"%r", "02:07:09 PM", "09:05:04 AM"},
      {"%R", "14:07", "09:05"},
      {"%s", "1735564029", "1625382304"},
      {"%S", "09", "04"},
      {"%t", "\\t", "\\t"},
      {"%T", "14:07:09", "09:05:04"},
      {"%u", "1", "7"},
      {"%U", "52", "27"},
      {"%V", "01", "26"},
      {"%w", "1", "0"},
      {"%W", "53", "26"},
      {"%x", "12/30/24", "07/04/21"},
      {"%X", "14:07:09", "09:05:04"},
      {"%y", "24", "21"},
      {"%Y", "2024", "2021"},
      {"%z", "+0100", "+0200"},
      {"%Z", "CET", "CEST"},
      {"%%", "%", "%"},
      {"%Ec", "Mon Dec 30 14:07:09 2024", "Sun Jul  4 09:05:04 2021"},
      {"%EY", "2024", "2021"},
      {"%OV", "01", "26"},
  };
  for (const Case& c : cases) {
    // Each timestamp carries the offset Berlin has on that date, so the printed local fields equal
    // the digits in the text.
    for (auto [at, expected] : {std::pair{"2024-12-30T14:07:09+01:00", c.december}, std::pair{"2021-07-04T09:05:04+02:00", c.july}}) {
      EXPECT_EQ(eval(fmt::format(R"(formatDate(parseDate("{}"), "{}"))", at, c.directive)), text(expected))
          << c.directive << " at " << at;
    }
  }
}

}  // namespace
}  // namespace quorex::formula
