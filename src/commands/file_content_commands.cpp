/*
 * Reads and writes file contents for the commands, turning failures into messages that name the
 * path. Unconditional writes meet in `replace_whole`, while revision-checked ones go through the
 * service's checked writes and answer their outcome as JSON. The binary writes take the path from
 * a request header and the contents from the body, which is either in memory or spooled. The
 * snapshot and plug-in reads give out a revision together with the contents, so a later checked
 * write can name the state it expects to replace.
 */
#include "commands/file_content_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "commands/plugin_header.h"
#include "commands/raw_body.h"
#include "core/blake3_hash.h"
#include "core/file_bytes.h"
#include "core/io_error.h"
#include "core/utf8.h"
#include "json/writer.h"
#include "services/filesystem/atomic_write.h"
#include "services/filesystem/conflicting_names.h"
#include "services/filesystem/file_revision.h"
#include "services/filesystem/path_argument.h"
#include "services/filesystem/text_thumbnail_source.h"

namespace quorex::commands {

namespace {

// Room for the revision at the front of a plug-in's binary read: BLAKE3's 32-byte digest takes 64
// hex characters. It has to match the length of `blake3_hex`, because exactly this many characters
// are copied from it.
constexpr std::size_t kRevisionLength = 64;

std::string read_failure(const std::string& path, const std::string& cause) {
  return "Failed to read file '" + path + "': " + cause;
}

std::string write_failure(const std::string& path, const std::string& cause) {
  return "Failed to write file '" + path + "': " + cause;
}

// `message` is `read_failure` or `write_failure`, so one check serves both directions and a
// refused path reads like any other failure of the same command.
Status require_usable(const std::string& path, std::string (*message)(const std::string&, const std::string&)) {
  if (auto reason = services::unusable_path_reason(path)) return fail(message(path, *reason));
  return {};
}

Result<JsonText> text_snapshot(const std::string& path) {
  QX_TRY_VOID(require_usable(path, read_failure));
  auto file = QX_TRY(services::read_text_file_with_revision(path));
  json::Writer out;
  out.begin_object();
  out.key("content");
  out.string(file.content);
  out.key("revision");
  out.string(file.revision);
  out.end_object();
  return JsonText{std::move(out).take()};
}

Status replace_failure(const std::string& path, const services::ReplaceFailure& failure) {
  using Step = services::ReplaceFailure::Step;
  // The named steps are refusals with a wording of their own; the others are worded from the error
  // code kept in the failure.
  switch (failure.step) {
    case Step::NoParent:
      return fail(write_failure(path, "path has no parent directory"));
    case Step::InvalidName:
      return fail(write_failure(path, "path has an invalid name"));
    case Step::NotRegular:
      return fail(write_failure(path, services::not_regular_cause(failure)));
    default:
      return fail(write_failure(path, io_error_text(failure.error)));
  }
}

// Never truncates in place: a write that fails part-way leaves the old content. `body` is in
// memory or already streamed beside the target.
Status replace_whole(const std::string& path, const RawBody& body) {
  QX_TRY_VOID(require_usable(path, write_failure));
  // Held until the function returns, so it covers both ways of replacing the file and the wording
  // of a failure.
  services::WriteTargetLock lock(path);
  auto written = body.spooled ? services::move_into_place(path, staged_content(*body.spooled))
                              : services::replace_file_contents(path, body.bytes);
  if (!written) return replace_failure(path, written.error());
  return {};
}

// A relayed write names a place already checked by its guard, and following a link there would put
// the content somewhere else. Other writes follow the link.
services::LastLink last_link_for(bool relayed) {
  return relayed ? services::LastLink::Refuse : services::LastLink::Follow;
}

JsonText outcome_json(const services::TextWriteOutcome& outcome) {
  return JsonText{services::serialize_text_write_result(outcome)};
}

}  // namespace

Result<std::string> read_text_file_cmd(std::string path) {
  QX_TRY_VOID(require_usable(path, read_failure));
  auto bytes = read_file_bytes(path);
  if (!bytes) return fail(read_failure(path, io_error_text(bytes.error())));
  // One invalid sequence refuses the whole read; nothing is replaced or dropped to make the text
  // fit.
  if (!is_valid_utf8(*bytes)) return fail(read_failure(path, "stream did not contain valid UTF-8"));
  return std::move(*bytes);
}

Result<RawBytes> read_binary_file_cmd(std::string path) {
  QX_TRY_VOID(require_usable(path, read_failure));
  auto bytes = read_file_octets(path);
  if (!bytes) return fail(read_failure(path, io_error_text(bytes.error())));
  return RawBytes{std::move(*bytes)};
}

Result<JsonText> read_markdown_file_cmd(std::string path) { return text_snapshot(path); }

Result<JsonText> read_plugin_text_file_cmd(std::string path) { return text_snapshot(path); }

Result<RawBytes> read_plugin_binary_file_cmd(std::string path) {
  QX_TRY_VOID(require_usable(path, read_failure));
  // The second argument keeps that many bytes free ahead of the contents, so the revision goes in
  // without moving them. A 10-byte file gives a 74-byte buffer with its contents from offset 64.
  auto bytes = read_file_octets(path, kRevisionLength);
  if (!bytes) return fail(read_failure(path, io_error_text(bytes.error())));
  // Hashes the contents alone, skipping the front that is not filled in yet. An empty file leaves
  // a length of 0, and its revision is the hash of no bytes.
  const std::string revision = blake3_hex(std::string_view(
      reinterpret_cast<const char*>(bytes->data()) + kRevisionLength, bytes->size() - kRevisionLength));
  std::memcpy(bytes->data(), revision.data(), kRevisionLength);
  return RawBytes{std::move(*bytes)};
}

Result<std::string> read_text_thumbnail_prefix_cmd(std::string path) {
  if (auto reason = services::unusable_path_reason(path)) {
    return fail("Failed to open text thumbnail source '" + path + "': " + *reason);
  }
  return services::read_text_thumbnail_prefix(path);
}

Result<RawBytes> read_binary_thumbnail_prefix_cmd(std::string path) {
  if (auto reason = services::unusable_path_reason(path)) {
    return fail("Failed to open text thumbnail source '" + path + "': " + *reason);
  }
  return RawBytes{QX_TRY(services::read_text_thumbnail_source(path))};
}

Result<JsonText> write_plugin_text_file_cmd(std::string path, std::string content,
                                            std::optional<std::string> expected_revision,
                                            std::optional<bool> overwrite, bool relayed) {
  QX_TRY_VOID(require_usable(path, write_failure));
  return outcome_json(QX_TRY(
      services::write_checked(path, content, expected_revision, overwrite.value_or(false), last_link_for(relayed))));
}

Result<JsonText> autosave_markdown_file_cmd(std::string path, std::string content, std::string expected_revision,
                                            std::optional<bool> force) {
  QX_TRY_VOID(require_usable(path, write_failure));
  return outcome_json(QX_TRY(services::autosave_checked(path, content, expected_revision, force.value_or(false))));
}

Status write_binary_file_cmd(std::reference_wrapper<const shell::CommandRequest> request) {
  const std::string path = QX_TRY(read_path_header(request.get().headers));
  const RawBody body = QX_TRY(take_raw_request_body(request.get()));
  return replace_whole(path, body);
}

Result<JsonText> write_plugin_binary_file_cmd(std::reference_wrapper<const shell::CommandRequest> request) {
  const auto& headers = request.get().headers;
  const std::string path = QX_TRY(read_path_header(headers));
  // Taken after the path header has been read, so a request without a usable header fails before
  // its body is touched.
  const RawBody body = QX_TRY(take_raw_request_body(request.get()));
  QX_TRY_VOID(require_usable(path, write_failure));
  // Neither header ever fails the call: an unusable or empty revision means none expected.
  std::optional<std::string> expected;
  if (auto value = read_required_header(headers, kExpectedRevisionHeader); value && !value->empty()) {
    expected = std::move(*value);
  }
  const auto overwrite = headers.get(kOverwriteHeader);
  // Exactly "true" forces the write; "True", "1" or a missing header leave it unforced.
  const bool forced = overwrite && *overwrite == "true";
  // The presence of the plug-in header marks the call as relayed, whatever its value.
  const auto links = last_link_for(headers.get(kPluginHeader).has_value());
  if (!body.spooled) return outcome_json(QX_TRY(services::write_checked(path, body.bytes, expected, forced, links)));
  auto outcome = QX_TRY(services::write_checked(path, staged_content(*body.spooled), expected, forced, links));
  return outcome_json(outcome);
}

Status write_text_file_cmd(std::string path, std::string content) {
  // The null second member means nothing was spooled, so `replace_whole` takes its in-memory
  // branch.
  return replace_whole(path, RawBody{content, nullptr});
}

Result<std::vector<std::string>> check_conflicts_cmd(std::vector<std::string> sources, std::string dest_dir) {
  return services::conflicting_names(sources, dest_dir);
}

Status create_directory_cmd(std::string path) {
  auto failure = [&](const std::string& cause) { return "Failed to create directory '" + path + "': " + cause; };
  if (auto reason = services::unusable_path_reason(path)) return fail(failure(*reason));
  // `stat` follows links, so a link to an existing item counts as existing. A dangling link gets
  // past this test, and so does an item created right after it; `mkdir` then refuses both.
  if (struct stat info {}; ::stat(path.c_str(), &info) == 0) return fail("Path already exists: " + path);
  // Creates one level: a missing parent is an error. The process umask narrows the mode.
  if (::mkdir(path.c_str(), 0777) != 0) return fail(failure(io_error_text(errno)));
  return {};
}

}  // namespace quorex::commands
