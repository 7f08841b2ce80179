/*
 * Connects commands to the metadata services: media tool probes, legal notices, the SQLite
 * preview, file metadata and embedded covers. Tool and preview commands answer by return value,
 * while metadata and cover requests answer through a callback and run with a context put together
 * for each call. File metadata and the lane counters are written out as JSON here; other results
 * go back as the services' own types. The Artifact Cache is looked up in the app on each use.
 */
#include "commands/metadata_commands.h"

#include "artifact_cache/artifact_cache.h"
#include "json/writer.h"
#include "platform/known_folders.h"
#include "platform/opener.h"
#include "services/metadata/metadata_request.h"
#include "services/metadata/sidecar_status.h"

namespace quorex::commands {

namespace {

// The service state is shared by pointer, but the event and pool pointers are borrowed from `app`,
// so they are good only as long as the app lives.
metadata::MetadataRequestContext request_context(shell::App& app, std::shared_ptr<metadata::MetadataServiceState> state) {
  return metadata::MetadataRequestContext{std::move(state), app.state<artifact_cache::ArtifactCache>(), &app.events(),
                                          &app.blocking_pool()};
}

// Writes one member into the object the caller has open. Each counter is a separate load, so the
// four need not fit one moment: a job that ends between the reads of `active` and `completed` can
// show up in both.
void write_lane(json::Writer& w, std::string_view key, const metadata::MetadataLaneStats& lane) {
  w.key(key);
  w.begin_object();
  w.key("queued");
  w.integer(lane.queued.load());
  w.key("active");
  w.integer(lane.active.load());
  w.key("peakActive");
  w.integer(lane.peak_active.load());
  w.key("completed");
  w.integer(lane.completed.load());
  w.end_object();
}

// The service is given the resource folder and a way to open a path, so choosing the notice stays
// apart from the platform call that shows it.
Status open_notice(metadata::LegalNotice notice) {
  return metadata::open_legal_notice(notice, platform::resource_dir(), [](const std::filesystem::path& path) {
    return platform::open_path(path, std::nullopt);
  });
}

}  // namespace

// The same probe as the full status, cut down to its flag: a tool that is not available is a plain
// false, not an error.
Result<bool> ffmpeg_available_cmd() { return metadata::probe_ffmpeg_status(metadata::current_tool_search()).available; }

Result<metadata::MediaToolStatus> get_ffmpeg_status_cmd() {
  return metadata::probe_ffmpeg_status(metadata::current_tool_search());
}

Result<bool> exiftool_available_cmd() {
  return metadata::probe_exiftool_status(metadata::current_tool_search()).available;
}

Result<metadata::MediaToolStatus> get_exiftool_status_cmd() {
  return metadata::probe_exiftool_status(metadata::current_tool_search());
}

Status open_ffmpeg_legal_notices_cmd() { return open_notice(metadata::LegalNotice::Ffmpeg); }

Status open_exiftool_legal_notices_cmd() { return open_notice(metadata::LegalNotice::Exiftool); }

Result<metadata::DbPreviewInfo> sqlite_preview_list_tables_cmd(std::string path) {
  return metadata::sqlite_preview_list_tables(path);
}

Result<metadata::TableRowsPayload> sqlite_preview_query_table_cmd(std::string path, std::string table,
                                                                  std::int64_t limit, std::int64_t offset) {
  return metadata::sqlite_preview_query_table(path, table, limit, offset);
}

void get_file_metadata_cmd(std::reference_wrapper<shell::App> app, std::string path,
                           std::optional<std::uint64_t> expected_size, std::optional<std::int64_t> expected_modified,
                           std::optional<bool> trace_metrics, std::shared_ptr<metadata::MetadataServiceState> state,
                           std::function<void(Result<JsonText>)> done) {
  // Absent size and time stay absent, so the service can tell "not given" from zero; an absent
  // trace flag counts as false.
  metadata::get_file_metadata(
      request_context(app, std::move(state)),
      metadata::FileMetadataRequest{std::move(path), expected_size, expected_modified, trace_metrics.value_or(false)},
      [done = std::move(done)](metadata::MetadataReply reply) {
        // The return matters: without it a failed reply would go on to read fields it does not
        // have and call `done` a second time.
        if (!reply) return done(fail(std::move(reply).error()));
        done(JsonText{metadata_fields_json(*reply)});
      });
}

// No map gives `null` and an empty map gives `{}`, so a reader can tell the two apart. Values stay
// strings even when they look like numbers: a width of 1920 is written as "1920", in quotes.
std::string metadata_fields_json(const std::optional<metadata::MetadataMap>& fields) {
  json::Writer w;
  if (!fields) {
    w.null();
    return std::move(w).take();
  }
  w.begin_object();
  for (const auto& [key, value] : *fields) {
    w.key(key);
    w.string(value);
  }
  w.end_object();
  return std::move(w).take();
}

void get_embedded_audio_cover_cmd(std::reference_wrapper<shell::App> app, std::string path,
                                  std::optional<bool> trace_metrics,
                                  std::shared_ptr<metadata::MetadataServiceState> state,
                                  std::function<void(metadata::CoverReply)> done) {
  // `done` already takes the service's reply type, so it is passed straight through with no
  // conversion between.
  metadata::get_embedded_audio_cover(request_context(app, std::move(state)), std::move(path),
                                     trace_metrics.value_or(false), std::move(done));
}

// Two nested lanes of four counters and five flat ones, 2 × 4 + 5 = 13. The key names are what
// readers of the JSON look up, so renaming one here breaks them.
std::string metadata_lane_metrics_json(const metadata::MetadataServiceCounters& counters) {
  json::Writer w;
  w.begin_object();
  write_lane(w, "native", counters.native);
  write_lane(w, "external", counters.external);
  w.key("cacheHits");
  w.integer(counters.cache_hits.load());
  w.key("inFlightReuses");
  w.integer(counters.in_flight_reuses.load());
  w.key("timeouts");
  w.integer(counters.timeouts.load());
  w.key("staleRejections");
  w.integer(counters.stale_rejections.load());
  w.key("errors");
  w.integer(counters.errors.load());
  w.end_object();
  return std::move(w).take();
}

Result<JsonText> get_metadata_lane_metrics_cmd(std::shared_ptr<metadata::MetadataServiceState> state) {
  return JsonText{metadata_lane_metrics_json(state->stats())};
}

Status clear_metadata_disk_cache_cmd(std::reference_wrapper<shell::App> app) {
  auto cache = app.get().state<artifact_cache::ArtifactCache>();
  // With no cache active the command fails, so success means that a reset was really carried out.
  if (!cache) return fail(std::string(artifact_cache::kArtifactCacheNotActive));
  return artifact_cache::reset_artifact_cache(*cache);
}

}  // namespace quorex::commands
