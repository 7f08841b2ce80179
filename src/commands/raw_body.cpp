/*
 * Turns a raw-body call into typed arguments: header text is checked and parsed, and the body is
 * handed on either as an in-memory view or as a spooled file. Every header value goes through
 * read_required_header, and the number and path readers build on it. raw_body_spool_path picks the
 * folder in which a body may be staged, reading the same path header as read_path_header, and
 * staged_content later reshapes the spooled body for an atomic write. Failures name the header
 * concerned.
 */
#include "commands/raw_body.h"

#include <limits>
#include <variant>

#include <fmt/format.h>

#include "commands/plugin_header.h"
#include "core/percent_encoding.h"
#include "core/quorex_home.h"
#include "services/plugins/plugin_path_confinement.h"
#include "core/utf8.h"
#include "services/filesystem/path_argument.h"

namespace quorex::commands {

namespace {

bool usable_header_byte(unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); }

template <class T>
Result<T> read_header_number(const shell::Headers& headers, std::string_view name) {
  // The digits view below points into this string, so it has to live until the function returns.
  auto text = read_required_header(headers, name);
  if (!text) return fail(std::move(text).error());
  auto refuse = [&](std::string_view reason) { return fail(fmt::format("Invalid `{}` header: {}", name, reason)); };
  std::string_view digits = *text;
  if (digits.empty()) return refuse("cannot parse integer from empty string");
  // One leading "+" is a sign; a lone sign, or "-", leaves no digits to read.
  if (digits.front() == '+' && digits.size() > 1) digits.remove_prefix(1);
  // The limit is checked after each digit, so the 64-bit accumulator cannot wrap for the 8-bit and
  // 32-bit targets used here. For uint8_t, "256" goes 2, 25, 256 and is refused at the last digit,
  // while "+007" gives 7.
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return refuse("invalid digit found in string");
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<T>::max()) return refuse("number too large to fit in target type");
  }
  return static_cast<T>(value);
}

}  // namespace

// A header that is present but empty passes here and gives an empty string; the number readers
// refuse it themselves.
Result<std::string> read_required_header(const shell::Headers& headers, std::string_view name) {
  auto value = headers.get(name);
  if (!value) return fail(fmt::format("Missing `{}` header", name));
  for (char c : *value) {
    if (!usable_header_byte(static_cast<unsigned char>(c))) {
      return fail(fmt::format("Invalid `{}` header: failed to convert header to a str", name));
    }
  }
  return std::string(*value);
}

Result<std::uint32_t> read_header_u32(const shell::Headers& headers, std::string_view name) {
  return read_header_number<std::uint32_t>(headers, name);
}

Result<std::uint8_t> read_header_u8(const shell::Headers& headers, std::string_view name) {
  return read_header_number<std::uint8_t>(headers, name);
}

Result<RawBody> take_raw_request_body(const shell::CommandRequest& request) {
  if (const auto* spooled = std::get_if<std::shared_ptr<shell::SpooledBody>>(&request.body)) {
    return RawBody{{}, *spooled};
  }
  const auto* bytes = std::get_if<shell::Bytes>(&request.body);
  if (bytes == nullptr) return fail("Request body must be raw bytes");
  // The view borrows the request's own bytes, so the request must outlive this RawBody; a spooled
  // body shares ownership instead.
  return RawBody{std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), nullptr};
}

std::optional<shell::SpoolPlace> raw_body_spool_path(const std::string& name, const shell::Headers& headers) {
  if (name != "write_binary_file_cmd" && name != "write_plugin_binary_file_cmd" && name != "save_edited_image_cmd") {
    return std::nullopt;
  }
  auto path = read_path_header(headers);
  if (!path || services::unusable_path_reason(*path)) return shell::SpoolPlace{};
  std::shared_ptr<const platform::UniqueFd> folder;
  if (name == "write_plugin_binary_file_cmd" && headers.get(kPluginHeader)) {
    // A plug-in's bytes are staged only in a folder its path was checked to reach, held open
    // while the staged file is made there; a refused path stages nothing (the guard answers).
    auto home = home::resolve_quorex_home();
    if (!home) return shell::SpoolPlace{};
    auto root = services::plugins::protected_root(home->string());
    if (!root) return shell::SpoolPlace{};
    auto confined = services::plugins::confine_path(*path, *root, services::plugins::ResolveMode::Target);
    if (!confined) return shell::SpoolPlace{};
    // The path built next names this descriptor by number, so it stays valid only while the
    // descriptor is open; the returned place therefore carries it along.
    folder = std::make_shared<const platform::UniqueFd>(std::move(confined->parent));
    *path = services::plugins::descriptor_path(folder->get()) + "/" +
            std::string(services::plugins::last_name(confined->path));
  }
  auto place = services::staging_place(*path);
  if (!place) return shell::SpoolPlace{};
  return shell::SpoolPlace{std::move(place->folder), std::move(place->target_name), std::move(place->kind), std::move(folder)};
}

// The result points at the body's file, so the body must outlive it. An earlier spooling failure
// is carried in the result rather than returned, and a step other than Create is reported as
// Write.
services::StagedContent staged_content(shell::SpooledBody& body) {
  services::StagedContent staged{&body.file(), body.revision(), std::nullopt};
  if (const auto& failure = body.failure()) {
    using Step = services::ReplaceFailure::Step;
    const Step step = failure->step == shell::SpooledBody::Failure::Step::Create ? Step::Create : Step::Write;
    staged.failure = services::ReplaceFailure{step, failure->error};
  }
  return staged;
}

Result<std::string> read_path_header(const shell::Headers& headers, std::string_view name) {
  const std::string encoded = QX_TRY(read_required_header(headers, name));
  std::string path = percent_decode(encoded);
  // Checked after decoding, because the header itself is plain ASCII: "%C3%A9" becomes two bytes
  // that form one character, while a lone "%FF" is refused.
  if (auto bad = first_utf8_error(path)) {
    return fail(fmt::format("Invalid `{}` encoding: {}", name, bad->describe()));
  }
  return path;
}

}  // namespace quorex::commands
