/*
 * Holds the parts of the command binding that need no template parameters: argument lookup, trace
 * spans, posting to threads and the wording of failures. The parameter readers look up a JSON
 * value here first, then its encoded twin, and may replace the text with the decoded bytes. The
 * lookups return pointers into the request's body, so they must be used before `release_json_body`
 * replaces it.
 */
#include "commands/binding.h"

#include <algorithm>
#include <utility>
#include <variant>

#include <boost/asio/post.hpp>

#include "commands/command_lanes.h"
#include "commands/command_table.h"
#include "core/percent_encoding.h"
#include "core/utf8.h"

namespace quorex::commands::detail {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view cause) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause);
}

Result<const json::Value*> lookup_json_argument(const ArgumentItem& item) {
  const auto* body = std::get_if<json::Value>(&item.request.body);
  // A bytes body fails even for an optional argument, because `Arg::read` passes this failure on
  // before it considers whether the key may be absent.
  if (body == nullptr) {
    return fail(invalid_args(item.key, item.command,
                             fmt::format("command {} expected a value for key {} but the IPC call "
                                         "used a bytes payload",
                                         item.command, item.key)));
  }
  // A body that is not an object, such as null, reads as if the key were absent: an optional
  // argument becomes none and a required one fails as missing.
  if (!body->is_object()) return nullptr;
  auto it = body->find(std::string(item.key));
  if (it == body->end()) return nullptr;
  return &*it;
}

Result<const json::Value*> lookup_encoded_argument(const ArgumentItem& item) {
  const auto* body = std::get_if<json::Value>(&item.request.body);
  // A bytes body needs no error here, as `read_path_argument` reads the plain argument first and
  // has already failed on it.
  if (body == nullptr || !body->is_object()) return nullptr;
  auto it = body->find(std::string(item.key) + "Encoded");
  if (it == body->end() || it->is_null()) return nullptr;
  return &*it;
}

Status take_encoded_path(const ArgumentItem& item, std::string& text, const json::Value& encoded) {
  // In a list, a null entry leaves just that path's text as it was sent, so only names that need
  // it have to be encoded.
  if (encoded.is_null()) return {};
  if (!encoded.is_string()) {
    return fail(invalid_args(item.key, item.command, fmt::format("{}Encoded must hold texts", item.key)));
  }
  std::string bytes = percent_decode(encoded.get_ref<const std::string&>());
  // The two arguments must agree, or a call could show one path and open another. For example,
  // "a%FF" decodes to the bytes 61 FF, whose lossy text is "a" followed by U+FFFD, and the plain
  // argument must be exactly that. The text is replaced only after this check, so a failure leaves
  // it unchanged.
  if (to_utf8_lossy(bytes) != text) {
    return fail(invalid_args(item.key, item.command,
                             fmt::format("{}Encoded does not name the path {}", item.key, text)));
  }
  text = std::move(bytes);
  return {};
}

namespace {

// The command's fixed place: its row in the command table, counted from 1 (0 outside it).
std::string command_line(std::string_view command) {
  const auto table = command_table();
  const auto it = std::find_if(table.begin(), table.end(), [&](const CommandEntry& e) { return e.name == command; });
  // An entry at index 2 gives "3".
  return std::to_string(it == table.end() ? 0 : it - table.begin() + 1);
}

}  // namespace

void mark_handler(std::string_view command, std::string_view kind) {
  auto span = trace::Span::open("ipc::request::handler", kLibraryTarget, trace::Level::debug, [&] {
    return trace::Fields{{"cmd", std::string(command)},
                         {"kind", std::string(kind)},
                         {"loc.line", command_line(command)},
                         {"loc.col", "0"},
                         {"is_internal", "false"}};
  });
  span.enter();
  span.close();
}

std::shared_ptr<trace::Span> open_run_span() {
  // Unheard, every request shares one empty span, which nothing ever changes.
  static const auto unheard = std::make_shared<trace::Span>();
  // The level is tested on each call, so the shared span is handed out only while debug tracing is
  // off.
  if (!trace::enabled(trace::Level::debug)) return unheard;
  return std::make_shared<trace::Span>(trace::Span::open("ipc::request::run", kLibraryTarget, trace::Level::debug));
}

trace::Span open_argument_span(std::string_view key) {
  return trace::Span::open("ipc::request::deserialize_arg", kCommandModuleTarget, trace::Level::trace,
                           [&] { return trace::Fields{{"arg", std::string(key)}}; });
}

void post_to_io(shell::App& app, std::function<void()> task) { boost::asio::post(app.io(), std::move(task)); }

void post_to_pool(shell::App& app, std::function<void()> task) {
  app.lanes().post(shell::Lane::Person, std::move(task));
}

void post_to_pool(shell::App& app, shell::Lane lane, std::function<void()> task) {
  app.lanes().post(lane, std::move(task));
}

// The lane depends on the command's name alone, not on its arguments or the calling window.
shell::Lane lane_of(const shell::CommandRequest& request) { return lane_of_command(request.name); }

std::string describe_abnormal_end(std::exception_ptr error) {
  try {
    // Rethrowing is how the stored exception's type is recovered. `error` must not be null, which
    // holds for callers that pass `std::current_exception()` from inside a catch block.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return fmt::format("task panicked: {}", e.what());
  } catch (...) {
    return "task panicked";
  }
}

}  // namespace quorex::commands::detail
