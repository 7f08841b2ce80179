#pragma once

// The timings and outcome of one metadata or cover request, sent to the pages as the event
// "metadata-extraction-metric" when the request asks for it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/event_sink.h"
#include "core/result.h"

namespace quorex::metadata {

inline constexpr std::string_view kMetadataMetricEvent = "metadata-extraction-metric";

struct MetadataExtractionMetric {
  std::string path;
  std::string lane;
  std::string extractor;
  double queue_wait_ms = 0;
  double blocking_wait_ms = 0;
  double cache_read_ms = 0;
  double extraction_ms = 0;
  double cache_write_ms = 0;
  std::uint64_t queued = 0;
  std::uint64_t active = 0;
  bool cache_hit = false;
  bool in_flight_reuse = false;
  bool timed_out = false;
  std::uint64_t file_size = 0;
  std::string outcome;
};

// Compact, the fifteen keys in their fixed order; a timing that is not finite is null.
std::string metadata_metric_json(const MetadataExtractionMetric& metric);

// "timeout" when timed out; for a failure "stale" (the identity text exactly) or "error";
// "success" with a value (even an empty map), "empty" without.
std::string_view metadata_outcome_name(bool failed, std::string_view message, bool has_value, bool timed_out);
template <class T>
std::string_view metadata_outcome_name(const Result<std::optional<T>>& result, bool timed_out) {
  return metadata_outcome_name(!result.has_value(), result ? std::string_view{} : std::string_view(result.error()),
                               result && result->has_value(), timed_out);
}

// Sends the event to every window when `trace` is set; otherwise the record is dropped.
void emit_metadata_extraction_metric(EventSink& events, bool trace, const MetadataExtractionMetric& metric);

}  // namespace quorex::metadata
