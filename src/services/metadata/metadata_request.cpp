/*
 * Answers one file metadata request as a chain of asynchronous steps: preflight, joining the work
 * already in flight for the same key, a second look in the cache, a lane permit, extraction, cache
 * write and reply. The steps hand their shared state on through one run object, which each
 * callback keeps alive by a shared pointer. Among requests for one key a single leader does the
 * work and the others wait for its reply, so the leader publishes before it finishes. The size and
 * time measured in preflight are the file's identity in all later steps, and a change turns the
 * reply into a failure.
 */
#include "services/metadata/metadata_request.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include <boost/asio/post.hpp>

#include "services/files/file_stat.h"
#include "services/files/path_argument.h"
#include "services/metadata/metadata_disk_cache.h"
#include "services/metadata/metadata_metric.h"
#include "services/metadata/metadata_request_support.h"

namespace quorex::metadata {

namespace {

namespace fs = std::filesystem;
using namespace request_support;

// A directory with one of these extensions is answered as an application bundle, not refused as
// "not a file".
constexpr std::array<std::string_view, 6> kBundleExtensions{"app", "kext", "bundle", "plugin", "prefpane", "framework"};

// The steps run one after another, each started by the one before it. The object must be owned by
// a shared pointer before start is called, because shared_from_this throws otherwise.
class MetadataRequestRun : public std::enable_shared_from_this<MetadataRequestRun> {
 public:
  MetadataRequestRun(MetadataRequestContext context, FileMetadataRequest request, std::function<void(MetadataReply)> done)
      : context_(std::move(context)), request_(std::move(request)), done_(std::move(done)) {}

  void start() {
    t0_ = Clock::now();
    auto self = shared_from_this();
    on_pool(
        *context_.pool,
        [self] {
          return preflight_file_metadata(self->context_.state->extractors(), *self->context_.cache, self->request_.path,
                                         self->request_.expected_size, self->request_.expected_modified);
        },
        [self](std::optional<Result<Preflight>> preflight, std::string failure) {
          // An empty optional means that the pool job itself broke off; a preflight that ran and
          // refused the file arrives as an error inside the result.
          if (!preflight) return self->finish(fail("Metadata preflight task join error: " + failure));
          self->after_preflight(std::move(*preflight));
        });
  }

 private:
  MetadataServiceCounters& stats() { return context_.state->stats(); }

  // Fills what all outcomes share. The queued and active numbers are read from the kind's lane at
  // this moment, not when the request arrived, and the timings stay 0 until the caller sets them.
  MetadataExtractionMetric metric(MetadataKind kind, const MetadataReply& reply, bool timed_out) {
    const bool external = external_kind(kind);
    auto& lane = context_.state->lanes.lane(external).stats();
    MetadataExtractionMetric m;
    m.path = request_.path;
    m.lane = external ? "external" : "native";
    m.extractor = std::string(metadata_kind_name(kind));
    m.queued = lane.queued.load();
    m.active = lane.active.load();
    m.timed_out = timed_out;
    m.outcome = std::string(metadata_outcome_name(reply, timed_out));
    return m;
  }

  void send(const MetadataExtractionMetric& m) {
    if (context_.events != nullptr) emit_metadata_extraction_metric(*context_.events, request_.trace, m);
  }

  void finish(MetadataReply reply) {
    // Emptying the member first makes a second finish do nothing, so the caller gets at most one
    // reply.
    auto done = std::exchange(done_, nullptr);
    if (done) done(std::move(reply));
  }

  void after_preflight(Result<Preflight> preflight) {
    if (!preflight) {
      count_failure(stats(), preflight.error());
      MetadataReply reply = fail(preflight.error());
      // A failed preflight carries no kind, so it is worked out again from the path.
      auto m = metric(classify_metadata_kind(context_.state->extractors(), request_.path), reply, false);
      m.blocking_wait_ms = ms(since(t0_));
      // The failure brings no measured size either; the caller's expected one is reported, or 0.
      m.file_size = request_.expected_size.value_or(0);
      send(m);
      return finish(std::move(reply));
    }
    if (auto* ready = std::get_if<PreflightReady>(&*preflight)) {
      if (ready->cache_hit) stats().cache_hits.fetch_add(1);
      MetadataReply reply = std::optional<MetadataMap>(std::move(ready->fields));
      auto m = metric(ready->kind, reply, false);
      // The cache read has its own field and is taken out of the wait: 12 ms since the start with
      // 5 ms of reading gives 7. The clamp keeps the difference from going below zero.
      m.blocking_wait_ms = std::max(0.0, ms(since(t0_)) - ms(ready->cache_read));
      m.cache_read_ms = ms(ready->cache_read);
      m.cache_hit = ready->cache_hit;
      m.file_size = ready->size;
      send(m);
      return finish(std::move(reply));
    }
    miss_ = std::get<PreflightMiss>(*preflight);
    // The key holds the measured size and time, so requests that saw two states of one file do not
    // share a reply. The failure passed along is for followers whose leader goes away without
    // completing.
    auto joined = context_.state->metadata_in_flight->join_or_lead(
        metadata_cache_key(request_.path, miss_.size, miss_.modified), fail(std::string(kMetadataLeaderCancelled)));
    if (auto* follower = std::get_if<MetadataFollower<MetadataReply>>(&joined)) {
      stats().in_flight_reuses.fetch_add(1);
      auto self = shared_from_this();
      // A follower extracts nothing: the reply is the leader's, while the cache read time comes
      // from its own preflight.
      follower->slot->wait([self](MetadataReply reply) {
        auto m = self->metric(self->miss_.kind, reply, false);
        m.cache_read_ms = ms(self->miss_.cache_read);
        m.in_flight_reuse = true;
        m.file_size = self->miss_.size;
        self->send(m);
        self->finish(std::move(reply));
      });
      return;
    }
    // From here on this run owes its followers a reply, and holds the guard until publish or a
    // lost job drops it.
    leader_.emplace(std::move(std::get<MetadataLeaderGuard<MetadataReply>>(joined)));
    recheck();
  }

  // An earlier leader may have stored the entry after this run's preflight missed but before it
  // took the lead. The second look finds that entry and saves an extraction.
  void recheck() {
    t1_ = Clock::now();
    auto self = shared_from_this();
    on_pool(
        *context_.pool,
        [self] { return recheck_metadata_cache(*self->context_.cache, self->request_.path, self->miss_.size, self->miss_.modified); },
        [self](std::optional<Result<std::optional<MetadataMap>>> found, std::string failure) {
          // Three layers are unpacked in turn: whether the job finished, whether the file kept its
          // identity, and whether the cache had an entry.
          if (!found) {
            // Dropping the guard tells the followers the leader is gone.
            self->leader_.reset();
            return self->finish(fail("Metadata cache recheck task join error: " + failure));
          }
          if (!*found) {
            count_failure(self->stats(), found->error());
            MetadataReply reply = fail(found->error());
            self->publish(reply);
            auto m = self->leader_metric(reply);
            m.blocking_wait_ms = ms(since(self->t1_));
            self->send(m);
            return self->finish(std::move(reply));
          }
          if (**found) {
            self->stats().cache_hits.fetch_add(1);
            MetadataReply reply = std::move(*found);
            self->publish(reply);
            auto m = self->leader_metric(reply);
            m.blocking_wait_ms = ms(since(self->t1_));
            m.cache_hit = true;
            self->send(m);
            return self->finish(std::move(reply));
          }
          self->admit();
        });
  }

  // The cache time is that of the preflight look only; the recheck's own time is not in it.
  MetadataExtractionMetric leader_metric(const MetadataReply& reply, bool timed_out = false) {
    auto m = metric(miss_.kind, reply, timed_out);
    m.cache_read_ms = ms(miss_.cache_read);
    m.file_size = miss_.size;
    return m;
  }

  // The reply must be handed over before the guard is reset, since a guard dropped without one
  // tells the followers that their leader is gone.
  void publish(const MetadataReply& reply) {
    if (leader_) leader_->complete(reply);
    leader_.reset();
  }

  // Only a leader whose recheck also missed comes here, so cache hits and followers take no
  // permit.
  void admit() {
    auto self = shared_from_this();
    context_.state->lanes.lane(external_kind(miss_.kind))
        .acquire([self](MetadataLanePermit permit, std::chrono::nanoseconds queue_wait) {
          self->extract(std::move(permit), queue_wait);
        });
  }

  void extract(MetadataLanePermit permit, std::chrono::nanoseconds queue_wait) {
    // Taken once the permit is granted, so the wait for a pool thread is measured apart from the
    // wait in the lane.
    const auto t2 = Clock::now();
    auto self = shared_from_this();
    // Held through a pointer so that the lambda, which is not mutable, can still release it.
    auto held = std::make_shared<MetadataLanePermit>(std::move(permit));
    boost::asio::post(*context_.pool, [self, held, t2, queue_wait] {
      const auto started = Clock::now();
      const auto blocking_wait = started - t2;
      // A placeholder; both the try and the catch branch replace it.
      Result<ExtractedMetadata> extracted = fail(std::string());
      std::chrono::nanoseconds extraction{0};
      std::chrono::nanoseconds waited = blocking_wait;
      // An exception that left this handler would skip complete, and neither the caller nor the
      // followers would get their reply from it.
      try {
        extracted = extract_file_metadata(self->context_.state->extractors(), self->request_.path, self->miss_.size,
                                          self->miss_.modified);
        extraction = since(started);
      } catch (...) {
        extracted = fail("Metadata extraction task join error: " + abnormal_end());
        // The extraction time is still 0 here, so a broken-off extraction reports neither timing.
        waited = std::chrono::nanoseconds{0};
      }
      // The permit covers the extraction only, never the cache write.
      held->release();
      self->complete(std::move(extracted), queue_wait, waited, extraction);
    });
  }

  void complete(Result<ExtractedMetadata> extracted, std::chrono::nanoseconds queue_wait,
                std::chrono::nanoseconds blocking_wait, std::chrono::nanoseconds extraction) {
    const bool timed_out = extracted && extracted->timed_out;
    MetadataReply reply = extracted ? MetadataReply(std::move(extracted->fields)) : MetadataReply(fail(extracted.error()));
    const auto t3 = Clock::now();
    // Needs a success, a value and at least one field. Otherwise nothing is stored, and the next
    // request has to extract again.
    if (reply && *reply && !(*reply)->empty()) {
      auto written =
          write_metadata_disk_cache(*context_.cache, request_.path, miss_.size, miss_.modified, **reply);
      // Other write errors leave the reply as it is, for the fields are still right. A changed
      // identity means they describe an earlier state of the file.
      if (!written && written.error() == kIdentityChanged) reply = fail(std::string(kIdentityChanged));
    }
    const auto cache_write = since(t3);
    // The two counters are independent: an extraction that timed out and whose file then changed
    // adds to both.
    if (timed_out) stats().timeouts.fetch_add(1);
    if (!reply) count_failure(stats(), reply.error());
    // Comes after the cache write, so that whoever leads this key next can find the entry in its
    // recheck.
    publish(reply);
    auto m = leader_metric(reply, timed_out);
    m.queue_wait_ms = ms(queue_wait);
    m.blocking_wait_ms = ms(blocking_wait);
    m.extraction_ms = ms(extraction);
    m.cache_write_ms = ms(cache_write);
    send(m);
    finish(std::move(reply));
  }

  MetadataRequestContext context_;
  FileMetadataRequest request_;
  std::function<void(MetadataReply)> done_;
  Clock::time_point t0_;
  Clock::time_point t1_;
  // Set before the run joins or leads; later steps use its size and time, as the caller's expected
  // values may be absent.
  PreflightMiss miss_;
  // Holds a value only while this run leads its key.
  std::optional<MetadataLeaderGuard<MetadataReply>> leader_;
};

}  // namespace

void get_file_metadata(MetadataRequestContext context, FileMetadataRequest request,
                       std::function<void(MetadataReply)> done) {
  // The later steps dereference the cache without a test, so a null one is refused here, with done
  // called before this function returns.
  if (!context.cache) return done(fail(std::string(artifact_cache::kArtifactCacheNotActive)));
  std::make_shared<MetadataRequestRun>(std::move(context), std::move(request), std::move(done))->start();
}

Result<Preflight> preflight_file_metadata(const MetadataExtractorRegistry& registry,
                                          const artifact_cache::ArtifactCache& cache, const std::string& path,
                                          std::optional<std::uint64_t> expected_size,
                                          std::optional<std::int64_t> expected_modified) {
  // The tools are handed this path; a relative one would name a file beside the server.
  QX_TRY_VOID(files::check_absolute_path(path));
  std::error_code error;
  const auto status = fs::status(path, error);
  // A status that cannot be read, for instance behind a closed directory, is reported like a
  // missing file.
  if (error || !fs::exists(status)) return fail("File does not exist");
  if (!fs::is_regular_file(status)) {
    const auto extension = metadata_extension(path);
    const bool bundle_name =
        std::find(kBundleExtensions.begin(), kBundleExtensions.end(), extension) != kBundleExtensions.end();
    if (!bundle_name) return fail("Path is not a file");
    if (fs::is_directory(status)) {
      // A fixed answer that leaves the cache alone: no read time, size 0, no hit and no kind.
      return Preflight{PreflightReady{{{"File Type", "macOS Application Bundle"}}, {}, 0, false, MetadataKind::none}};
    }
  }
  const auto identity = QX_TRY(files::stat_size_and_modified(path));
  // Each expected value counts only when given. With 100 bytes expected and 120 measured, the
  // request fails before the cache is read.
  if ((expected_modified && *expected_modified != identity.modified) ||
      (expected_size && *expected_size != identity.size)) {
    return fail(std::string(kIdentityChanged));
  }
  const auto kind = classify_metadata_kind(registry, path);
  const auto started = Clock::now();
  auto cached = read_metadata_disk_cache(cache, path, identity.size, identity.modified);
  const auto cache_read = since(started);
  if (cached) return Preflight{PreflightReady{std::move(*cached), cache_read, identity.size, true, kind}};
  return Preflight{PreflightMiss{cache_read, identity.size, identity.modified, kind}};
}

Result<std::optional<MetadataMap>> recheck_metadata_cache(const artifact_cache::ArtifactCache& cache,
                                                          const std::string& path, std::uint64_t size,
                                                          std::int64_t modified) {
  // Must come before the read: the entry for the old size and time can still be in the cache after
  // the file has changed.
  QX_TRY_VOID(same_identity(path, size, modified));
  return read_metadata_disk_cache(cache, path, size, modified);
}

Result<ExtractedMetadata> extract_file_metadata(const MetadataExtractorRegistry& registry, const std::string& path,
                                                std::uint64_t size, std::int64_t modified) {
  // The file may have changed while the request waited for its lane; this check avoids running an
  // extractor for nothing.
  QX_TRY_VOID(same_identity(path, size, modified));
  auto outcome = QX_TRY(run_metadata_extractor(registry, path));
  // Checked again because a write during the extraction could have mixed old and new contents in
  // the fields.
  QX_TRY_VOID(same_identity(path, size, modified));
  if (auto* timed = std::get_if<TimedMetadata>(&outcome)) {
    return ExtractedMetadata{std::move(timed->fields), timed->timed_out};
  }
  // No extractor claims the extension, which is a success without fields.
  return ExtractedMetadata{};
}

}  // namespace quorex::metadata
