/*
 * Checks the trace line written for one extraction: its exact JSON, the rule that picks the
 * outcome name, and the switch that decides whether it is sent at all. Nothing is extracted here;
 * each metric is filled in by hand.
 */
#include "services/metadata/metadata_metric.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/recording_sink.h"

namespace quorex::metadata {
namespace {

TEST(MetadataMetric, FifteenKeysInOrderWithFractionalAndWholeTimings) {
  MetadataExtractionMetric m;
  m.path = "/a/\"b\"\n.jpg";
  m.lane = "native";
  m.extractor = "image";
  m.queue_wait_ms = 2.0;
  // JSON has no infinity, so this becomes null. Whole timings keep a decimal (2.0), and those left
  // unset are written as 0.0.
  m.blocking_wait_ms = std::numeric_limits<double>::infinity();
  m.cache_read_ms = 0.25;
  m.queued = 1;
  m.active = 4;
  m.cache_hit = true;
  m.file_size = 1048576;
  m.outcome = "success";
  EXPECT_EQ(metadata_metric_json(m),
            R"({"path":"/a/\"b\"\n.jpg","lane":"native","extractor":"image","queueWaitMs":2.0,)"
            R"("blockingWaitMs":null,"cacheReadMs":0.25,"extractionMs":0.0,"cacheWriteMs":0.0,"queued":1,)"
            R"("active":4,"cacheHit":true,"inFlightReuse":false,"timedOut":false,"fileSize":1048576,)"
            R"("outcome":"success"})");
}

struct OutcomeCase {
  bool failed;
  std::string message;
  bool has_value;
  bool timed_out;
  std::string outcome;
};

// A timeout wins over both a failure and a value. "stale" needs the exact message: one added full
// stop turns it into a plain "error". Without a failure, the presence of a value decides between
// "success" and "empty".
TEST(MetadataMetric, OutcomeNames) {
  const std::vector<OutcomeCase> cases = {
      {false, "", true, true, "timeout"},
      {true, "boom", false, true, "timeout"},
      {true, "Metadata request content identity changed", false, false, "stale"},
      {true, "Metadata request content identity changed.", false, false, "error"},
      {true, "File does not exist", false, false, "error"},
      {false, "", true, false, "success"},
      {false, "", false, false, "empty"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(metadata_outcome_name(c.failed, c.message, c.has_value, c.timed_out), c.outcome) << c.message;
  }
}

TEST(MetadataMetric, SentOnlyWhenTraced) {
  testing::RecordingSink sink;
  MetadataExtractionMetric m;
  m.outcome = "empty";
  emit_metadata_extraction_metric(sink, false, m);
  EXPECT_TRUE(sink.events().empty());
  emit_metadata_extraction_metric(sink, true, m);
  ASSERT_EQ(sink.events().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(sink.events()[0].rfind("metadata-extraction-metric {\"path\":", 0), 0u);
}

}  // namespace
}  // namespace quorex::metadata
