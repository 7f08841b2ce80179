/*
 * Converts between instants in milliseconds and local calendar times, with day numbers counted
 * from 1 January 1970 as the middle step. Going out, an instant is floored into days and seconds,
 * shifted by the zone's offset and split into fields; coming back, the fields become local seconds
 * and the offset is taken off. The caller passes the zone, normally the one found by
 * resolve_formula_time_zone, and a null zone means offset 0. The only shared state is the offset
 * span each thread remembers between lookups.
 */
#include "formula/engine/local_time.h"

#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>

#include <date/tz.h>

namespace quorex::formula {

// Division in C++ truncates toward zero, so a quotient with a remainder and mixed signs is lowered
// by one. For -1 and 1000 it gives -1 rather than 0, which puts the instant -1 ms in second -1
// with 999 ms left over. b must not be zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Howard Hinnant's days-from-civil algorithm, in 64 bits.
std::int64_t days_from_civil(const CivilDate& date) {
  // Years are counted from March here, so January and February belong to the year before and a
  // leap day comes last.
  std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  std::int64_t era = floor_div(y, 400);
  std::int64_t yoe = y - era * 400;
  std::int64_t m = date.month;
  // Days since 1 March: that day itself gives 0 and 1 January gives 306, whether or not the year
  // is a leap year.
  std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The constant makes 1 January 1970 day 0: era 4, year 369 of the era and day 306 add up to
  // 719468.
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, step by step. Day 0 becomes 719468, which is era 4 and day
// 135080 of it, then year 369 and day 306, month 10 counted from March, and so 1 January, with the
// year raised from 1969 to 1970.
CivilDate civil_from_days(std::int64_t z) {
  z += 719468;
  std::int64_t era = floor_div(z, 146097);
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {y + (m <= 2 ? 1 : 0), m, d};
}

bool civil_date_exists(std::int64_t year, unsigned month, unsigned day) {
  // The month is tested first because it indexes the table below; month 0 would wrap round to a
  // huge index.
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  unsigned length = month == 2 && leap ? 29 : lengths[month - 1];
  return day <= length;
}

bool formula_year_supported(std::int64_t year) { return year >= kMinFormulaYear && year <= kMaxFormulaYear; }

// Day 0 was a Thursday and gives 4; day 4 gives 1 and day -4 gives 7. The floored division keeps
// days before 1970 in the same cycle.
unsigned iso_weekday(std::int64_t days) { return static_cast<unsigned>(days - floor_div(days + 3, 7) * 7 + 3) + 1; }

const date::time_zone* resolve_formula_time_zone() {
  try {
    const char* tz = std::getenv("TZ");
    // A TZ that is set but empty counts as unset.
    if (tz && *tz) {
      std::string name = tz[0] == ':' ? tz + 1 : tz;
      try {
        return date::locate_zone(name);
      } catch (const std::exception&) {
        // If this lookup throws as well, the outer handler catches it and the result is null.
        return date::locate_zone("UTC");
      }
    }
    return date::current_zone();
  } catch (const std::exception&) {
    return nullptr;
  }
}

namespace {

// The zone database's own calendar ends near ±32767; instants beyond ask at that edge.
constexpr std::int64_t kZoneQueryLimit = 900000000000LL;

// Limits only the time that is looked up. Callers apply the offset found to the unclamped time, so
// a far-off date keeps its own value.
std::int64_t clamp_query(std::int64_t seconds) {
  return std::max(-kZoneQueryLimit, std::min(kZoneQueryLimit, seconds));
}

// A zone's offset over the span of instants it holds for: one request's dates mostly fall in a
// few spans, so each thread keeps the last.
struct OffsetSpan {
  const date::time_zone* zone = nullptr;
  std::int64_t begin = 0;
  std::int64_t end = 0;  // exclusive
  std::int64_t offset = 0;
};
thread_local OffsetSpan last_span;

std::int64_t utc_offset_at(const date::time_zone* zone, std::int64_t seconds) {
  if (!zone) return 0;
  const std::int64_t query = clamp_query(seconds);
  // The end is exclusive because the next offset holds from that second on. The clamped time is
  // compared, so all instants beyond the edge share one span.
  if (last_span.zone == zone && query >= last_span.begin && query < last_span.end) return last_span.offset;
  try {
    auto info = zone->get_info(date::sys_seconds{std::chrono::seconds{query}});
    last_span = {zone, info.begin.time_since_epoch().count(), info.end.time_since_epoch().count(), info.offset.count()};
    return info.offset.count();
  } catch (const std::exception&) {
    return 0;
  }
}

// second_of_day must lie from 0 to 86399, which the floored day guarantees: 45296 gives 12:34:56.
LocalDateTime split(std::int64_t days, std::int64_t second_of_day, unsigned ms) {
  LocalDateTime out;
  out.date = civil_from_days(days);
  out.hour = static_cast<unsigned>(second_of_day / 3600);
  out.minute = static_cast<unsigned>(second_of_day / 60 % 60);
  out.second = static_cast<unsigned>(second_of_day % 60);
  out.millisecond = ms;
  return out;
}

}  // namespace

FormulaResult<LocalDateTime> local_date_time_from_ms(std::int64_t ms, const date::time_zone* zone) {
  std::int64_t seconds = floor_div(ms, 1000);
  auto rest = static_cast<unsigned>(ms - seconds * 1000);
  std::int64_t days = floor_div(seconds, 86400);
  if (days + 719163 > std::numeric_limits<std::int32_t>::max() ||
      days + 719163 < std::numeric_limits<std::int32_t>::min()) {
    return fail(formula_errors::date_out_of_range());
  }
  // The days of the supported years, whose dates civil_from_days gives in order.
  static const std::int64_t first_day = days_from_civil({kMinFormulaYear, 1, 1});
  static const std::int64_t last_day = days_from_civil({kMaxFormulaYear, 12, 31});
  // Tested on the UTC day, before the zone is asked.
  if (days < first_day || days > last_day) return fail(formula_errors::date_out_of_range());
  std::int64_t local = seconds + utc_offset_at(zone, seconds);
  std::int64_t local_days = floor_div(local, 86400);
  LocalDateTime out = split(local_days, local - local_days * 86400, rest);
  // The offset can still carry the date over the edge: 23:30 on the last supported day, an hour
  // east of UTC, falls in the next year.
  if (!formula_year_supported(out.date.year)) return fail(formula_errors::date_out_of_range());
  return out;
}

// Asks the zone directly, since the remembered span holds no abbreviation.
FormulaZoneAt formula_zone_at(std::int64_t ms, const date::time_zone* zone) {
  if (!zone) return {};
  try {
    auto info = zone->get_info(date::sys_seconds{std::chrono::seconds{clamp_query(floor_div(ms, 1000))}});
    return {info.offset.count(), info.abbrev};
  } catch (const std::exception&) {
    return {};
  }
}

// Every failure gives the same error. Month and day are taken as they come; civil_date_exists is
// the function that tests them.
FormulaResult<std::int64_t> ms_from_local_date_time(const LocalDateTime& local, const date::time_zone* zone) {
  if (!formula_year_supported(local.date.year)) return fail(formula_errors::local_time_missing());
  std::int64_t days = days_from_civil(local.date);
  std::int64_t local_seconds = days * 86400 + local.hour * 3600 + local.minute * 60 + local.second;
  std::int64_t offset = 0;
  if (zone) {
    try {
      auto info = zone->get_info(date::local_seconds{std::chrono::seconds{clamp_query(local_seconds)}});
      switch (info.result) {
        case date::local_info::unique: offset = info.first.offset.count(); break;
        case date::local_info::ambiguous:
          // The earlier of the two instants: the one with the larger offset.
          offset = std::max(info.first.offset.count(), info.second.offset.count());
          break;
        // A time skipped when the clocks go forward belongs to no instant.
        default: return fail(formula_errors::local_time_missing());
      }
    } catch (const std::exception&) {
      offset = 0;
    }
  }
  std::int64_t instant = local_seconds - offset;
  std::int64_t ms;
  if (__builtin_mul_overflow(instant, std::int64_t{1000}, &ms) ||
      __builtin_add_overflow(ms, static_cast<std::int64_t>(local.millisecond), &ms)) {
    return fail(formula_errors::local_time_missing());
  }
  // The supported years must hold for the UTC date too, as local_date_time_from_ms requires on the
  // way back: 00:30 on the first supported day, an hour east, is still the previous year in UTC.
  if (!formula_year_supported(civil_from_days(floor_div(instant, 86400)).year)) {
    return fail(formula_errors::local_time_missing());
  }
  return ms;
}

}  // namespace quorex::formula
