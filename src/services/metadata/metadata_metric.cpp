/*
 * Labels a request's outcome and turns its finished record into a JSON event for the sink; the
 * label is chosen first, because the record carries it as plain text.
 */
#include "services/metadata/metadata_metric.h"

#include "json/writer.h"
#include "services/metadata/metadata_disk_cache.h"

namespace quorex::metadata {

std::string metadata_metric_json(const MetadataExtractionMetric& metric) {
  json::Writer w;
  w.reserve(384 + metric.path.size());
  w.begin_object();
  w.key("path");
  w.string(metric.path);
  w.key("lane");
  w.string(metric.lane);
  w.key("extractor");
  w.string(metric.extractor);
  w.key("queueWaitMs");
  w.number(metric.queue_wait_ms);
  w.key("blockingWaitMs");
  w.number(metric.blocking_wait_ms);
  w.key("cacheReadMs");
  w.number(metric.cache_read_ms);
  w.key("extractionMs");
  w.number(metric.extraction_ms);
  w.key("cacheWriteMs");
  w.number(metric.cache_write_ms);
  w.key("queued");
  w.integer(metric.queued);
  w.key("active");
  w.integer(metric.active);
  w.key("cacheHit");
  w.boolean(metric.cache_hit);
  w.key("inFlightReuse");
  w.boolean(metric.in_flight_reuse);
  w.key("timedOut");
  w.boolean(metric.timed_out);
  w.key("fileSize");
  w.integer(metric.file_size);
  w.key("outcome");
  w.string(metric.outcome);
  w.end_object();
  return std::move(w).take();
}

std::string_view metadata_outcome_name(bool failed, std::string_view message, bool has_value, bool timed_out) {
  // Tested first, so a timeout wins over both a failure and a value that came with it.
  if (timed_out) return "timeout";
  // The whole message must match: with a prefix added to the identity text, "stale" would become
  // "error".
  if (failed) return message == kIdentityChanged ? "stale" : "error";
  return has_value ? "success" : "empty";
}

void emit_metadata_extraction_metric(EventSink& events, bool trace, const MetadataExtractionMetric& metric) {
  // Leaving before the JSON is built spares an untraced request the cost of writing it.
  if (!trace) return;
  events.emit_all(std::string(kMetadataMetricEvent), metadata_metric_json(metric));
}

}  // namespace quorex::metadata
