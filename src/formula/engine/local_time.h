#pragma once

// Calendar dates and local times of formula dates: 64-bit proleptic Gregorian arithmetic of
// our own, and the process's time zone (TZ, else /etc/localtime) from the zone database.

#include <cstdint>
#include <string>

#include "formula/engine/value_limits.h"

namespace date {
class time_zone;
}

namespace quorex::formula {

inline constexpr std::int64_t kMinFormulaYear = -262143;
inline constexpr std::int64_t kMaxFormulaYear = 262142;

struct CivilDate {
  std::int64_t year = 1970;
  unsigned month = 1;  // 1–12
  unsigned day = 1;    // 1–31
};

struct LocalDateTime {
  CivilDate date;
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
  unsigned millisecond = 0;
};

std::int64_t days_from_civil(const CivilDate& date);
CivilDate civil_from_days(std::int64_t days);
bool civil_date_exists(std::int64_t year, unsigned month, unsigned day);
bool formula_year_supported(std::int64_t year);
// Monday 1 … Sunday 7.
unsigned iso_weekday(std::int64_t days);

std::int64_t floor_div(std::int64_t a, std::int64_t b);

// The process's zone: TZ when set (a leading ':' dropped), else /etc/localtime; UTC when
// neither names a zone of the database, none (offset 0) without a database. Finding it reads
// the system's files, so a request resolves it once and hands it to every cell.
const date::time_zone* resolve_formula_time_zone();

// "Date is outside the supported range" when the local date leaves the supported years.
FormulaResult<LocalDateTime> local_date_time_from_ms(std::int64_t ms, const date::time_zone* zone);
// The zone's UTC offset (seconds east) and abbreviation at an instant; offset 0 and "UTC"
// without a zone.
struct FormulaZoneAt {
  std::int64_t offset = 0;
  std::string abbreviation = "UTC";
};
FormulaZoneAt formula_zone_at(std::int64_t ms, const date::time_zone* zone);
// A skipped local time, or one outside the range: "Local date and time does not exist"; a
// repeated one gives the earlier instant.
FormulaResult<std::int64_t> ms_from_local_date_time(const LocalDateTime& local, const date::time_zone* zone);

}  // namespace quorex::formula
