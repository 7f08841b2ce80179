// The embedded-cover request: the metadata request's in-flight sharing and native lane
// around one cover read, without a disk cache.

#include "services/metadata/metadata_request.h"

#include <utility>

#include <boost/asio/post.hpp>

#include "services/metadata/metadata_metric.h"
#include "services/metadata/metadata_request_support.h"

namespace quorex::metadata {

namespace {

using namespace request_support;

// One cover request, kept alive by the `self` that each callback captures, so it must be created
// through make_shared. It runs from start to join; a follower then waits for the leader's reply,
// while a leader queues for a native permit and goes on to extract. Each path ends in finish.
class CoverRequestRun : public std::enable_shared_from_this<CoverRequestRun> {
 public:
  CoverRequestRun(MetadataRequestContext context, std::string path, bool trace, std::function<void(CoverReply)> done)
      : context_(std::move(context)), path_(std::move(path)), trace_(trace), done_(std::move(done)) {}

  void start() {
    auto self = shared_from_this();
    // The identity comes first because the sharing key and the later change checks are built from
    // it. An empty optional means the task itself broke off; an error inside it is the file's own
    // and is passed on unchanged.
    on_pool(
        *context_.pool, [self] { return files::regular_file_identity(self->path_); },
        [self](std::optional<Result<files::FileStatResult>> identity, std::string failure) {
          if (!identity) return self->finish(fail("Embedded cover identity task join error: " + failure));
          if (!*identity) return self->finish(fail(identity->error()));
          self->identity_ = **identity;
          self->join();
        });
  }

 private:
  MetadataServiceCounters& stats() { return context_.state->stats(); }

  MetadataExtractionMetric metric(const CoverReply& reply) {
    auto& lane = context_.state->lanes.native->stats();
    MetadataExtractionMetric m;
    m.path = path_;
    m.lane = "native";
    m.extractor = "audio-cover";
    m.queued = lane.queued.load();
    m.active = lane.active.load();
    m.file_size = identity_.size;
    m.outcome = std::string(metadata_outcome_name(reply, false));
    return m;
  }

  void send(const MetadataExtractionMetric& m) {
    if (context_.events != nullptr) emit_metadata_extraction_metric(*context_.events, trace_, m);
  }

  // Taking done_ out first means the caller is answered at most once.
  void finish(CoverReply reply) {
    auto done = std::exchange(done_, nullptr);
    if (done) done(std::move(reply));
  }

  // The prefix sets the key apart from the plain metadata key of the same file. The second
  // argument is the reply followers get if the leader is dropped before it completes.
  void join() {
    auto joined = context_.state->cover_in_flight->join_or_lead(
        "cover:" + metadata_cache_key(path_, identity_.size, identity_.modified),
        fail(std::string(kCoverLeaderCancelled)));
    auto self = shared_from_this();
    if (auto* follower = std::get_if<MetadataFollower<CoverReply>>(&joined)) {
      stats().in_flight_reuses.fetch_add(1);
      // A follower takes no permit. Its callback may run right here, if the reply is already
      // published, or later on the leader's thread.
      follower->slot->wait([self](CoverReply reply) {
        auto m = self->metric(reply);
        m.in_flight_reuse = true;
        self->send(m);
        self->finish(std::move(reply));
      });
      return;
    }
    // The guard moves into the object because it must outlast this call. The key stays in flight
    // while the leader queues, so requests arriving meanwhile become followers.
    leader_.emplace(std::move(std::get<MetadataLeaderGuard<CoverReply>>(joined)));
    context_.state->lanes.native->acquire([self](MetadataLanePermit permit, std::chrono::nanoseconds queue_wait) {
      self->extract(std::move(permit), queue_wait);
    });
  }

  void extract(MetadataLanePermit permit, std::chrono::nanoseconds queue_wait) {
    // Taken at admission, while t1 is taken when a pool thread starts the work. Admitted at 0 ms,
    // started at 30 and read by 80, the request reports a blocking wait of 30 and an extraction of
    // 50.
    const auto t0 = Clock::now();
    auto self = shared_from_this();
    // Should the pool discard the task without running it, the last reference goes with it and the
    // permit returns to the lane.
    auto held = std::make_shared<MetadataLanePermit>(std::move(permit));
    boost::asio::post(*context_.pool, [self, held, t0, queue_wait] {
      const auto t1 = Clock::now();
      auto blocking_wait = t1 - t0;
      std::chrono::nanoseconds extraction{0};
      CoverReply reply = fail(std::string());
      try {
        reply = extract_embedded_cover_checked(self->path_, self->identity_.size, self->identity_.modified);
        extraction = since(t1);
      } catch (...) {
        reply = fail("Embedded cover task join error: " + abnormal_end());
        blocking_wait = std::chrono::nanoseconds{0};
      }
      // The permit goes back before the reply is published, so followers' callbacks, which run on
      // this thread, do not hold up the lane.
      held->release();
      // Only the leader counts a failure; followers sharing the reply do not count it again.
      if (!reply) count_failure(self->stats(), reply.error());
      if (self->leader_) self->leader_->complete(reply);
      self->leader_.reset();
      // The metric reads the reply, so it has to be built before finish moves the reply away.
      auto m = self->metric(reply);
      m.queue_wait_ms = ms(queue_wait);
      m.blocking_wait_ms = ms(blocking_wait);
      m.extraction_ms = ms(extraction);
      self->send(m);
      self->finish(std::move(reply));
    });
  }

  MetadataRequestContext context_;
  std::string path_;
  bool trace_;
  std::function<void(CoverReply)> done_;
  files::FileStatResult identity_;
  std::optional<MetadataLeaderGuard<CoverReply>> leader_;
};

}  // namespace

void get_embedded_audio_cover(MetadataRequestContext context, std::string path, bool trace,
                              std::function<void(CoverReply)> done) {
  std::make_shared<CoverRequestRun>(std::move(context), std::move(path), trace, std::move(done))->start();
}

CoverReply extract_embedded_cover_checked(const std::string& path, std::uint64_t size, std::int64_t modified) {
  // Checked on both sides of the read: the first check catches a change made while the request
  // queued, the second one made during the read, so a cover is not returned for an identity the
  // file has lost.
  QX_TRY_VOID(same_identity(path, size, modified));
  auto cover = QX_TRY(media::read_embedded_audio_cover(path));
  QX_TRY_VOID(same_identity(path, size, modified));
  return cover;
}

}  // namespace quorex::metadata
