#pragma once

// The binding of a command: reads its parameters in their fixed order (JSON arguments by
// key, injected values from the application), runs the command inline, as a task, or as a
// task whose work runs on the blocking pool, and answers through the request's channel.
// Only commands that touch no disk, database, window or other process run on an io thread.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "commands/json_text.h"
#include "commands/plugin_header.h"
#include "core/result.h"
#include "core/trace_span.h"
#include "json/json.h"
#include "services/files/path_argument.h"
#include "shell/app.h"
#include "shell/request.h"

namespace quorex::commands {

// A text usable as a template argument: parameter keys and failure labels.
template <std::size_t N>
struct Key {
  char text[N]{};
  constexpr Key(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// What a parameter reader sees: the command's name, the parameter's key and the request.
struct ArgumentItem {
  std::string_view command;
  std::string_view key;
  const shell::CommandRequest& request;
};

// A success value answered as raw bytes.
struct RawBytes {
  shell::Bytes bytes;
};

// A success value answered in the form the call asked for.
using JsonTextOrBytes = std::variant<JsonText, RawBytes>;

namespace detail {
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

std::string invalid_args(std::string_view key, std::string_view command, std::string_view cause);

// The arms' trace spans: "ipc::request::handler" marks a request's arrival ("sync" for the
// inline arms, "async" for the task arms), "ipc::request::run" covers its binding, call and
// answer, and "ipc::request::deserialize_arg" the reading of one JSON argument.
inline constexpr std::string_view kLibraryTarget = "quorex_lib";
inline constexpr std::string_view kCommandModuleTarget = "quorex::commands::binding";
void mark_handler(std::string_view command, std::string_view kind);
// Shared: a task's run span goes with its work from thread to thread.
std::shared_ptr<trace::Span> open_run_span();
trace::Span open_argument_span(std::string_view key);
// The value under `key`, nullptr when absent (or when the body is not an object);
// fails for a raw body.
Result<const json::Value*> lookup_json_argument(const ArgumentItem& item);
}  // namespace detail

// A JSON argument of type T under key K; std::optional<T> makes it optional
// (an absent key or null reads as none).
template <class T, Key K>
struct Arg {
  using type = T;
  static Result<T> read(const ArgumentItem& item) {
    auto found = QX_TRY(detail::lookup_json_argument(item));
    if constexpr (detail::is_optional<T>::value) {
      if (found != nullptr && found->is_null()) return T{};
    }
    if (found == nullptr) {
      if constexpr (detail::is_optional<T>::value) {
        return T{};
      } else {
        return fail(detail::invalid_args(
            item.key, item.command,
            fmt::format("command {} missing required key {}", item.command, item.key)));
      }
    }
    auto value = json::from_value<T>(*found);
    if (!value) return fail(detail::invalid_args(item.key, item.command, value.error().display()));
    return std::move(*value);
  }
};

namespace detail {
inline Status check_path_texts(const std::string& text) { return files::check_path_text(text); }
template <class T>
Status check_path_texts(const std::optional<T>& value) {
  return value ? check_path_texts(*value) : Status{};
}
template <class T>
Status check_path_texts(const std::vector<T>& values) {
  for (const auto& value : values) QX_TRY_VOID(check_path_texts(value));
  return {};
}
}  // namespace detail

namespace detail {
// The parallel argument "<key>Encoded" of a path argument, nullptr when absent or null.
Result<const json::Value*> lookup_encoded_argument(const ArgumentItem& item);
// `text` replaced by the bytes `encoded` gives (percent-encoded, as a listing's
// "path_encoded"); null keeps the text. Fails when the bytes are not what `text` stands for.
Status take_encoded_path(const ArgumentItem& item, std::string& text, const json::Value& encoded);
// A record argument keeps its texts.
template <class T>
Status take_encoded_path(const ArgumentItem&, T&, const json::Value&) {
  return {};
}
template <class T>
Status take_encoded_path(const ArgumentItem& item, std::optional<T>& value, const json::Value& encoded);
template <class T>
Status take_encoded_path(const ArgumentItem& item, std::vector<T>& values, const json::Value& encoded);
template <class T>
Status take_encoded_path(const ArgumentItem& item, std::optional<T>& value, const json::Value& encoded) {
  if (!value) return {};
  return take_encoded_path(item, *value, encoded);
}
template <class T>
Status take_encoded_path(const ArgumentItem& item, std::vector<T>& values, const json::Value& encoded) {
  if (!encoded.is_array() || encoded.size() != values.size()) {
    return fail(invalid_args(item.key, item.command,
                             fmt::format("{}Encoded must be a list as long as {}", item.key, item.key)));
  }
  for (std::size_t i = 0; i < values.size(); ++i) QX_TRY_VOID(take_encoded_path(item, values[i], encoded[i]));
  return {};
}

// A path argument: read as Arg<T, K>, its paths taken as bytes from "<key>Encoded" when the
// call gives it (a name that is not UTF-8 travels as text only with U+FFFD in it).
template <class T, Key K>
Result<T> read_path_argument(const ArgumentItem& item) {
  auto value = QX_TRY((Arg<T, K>::read(item)));
  const json::Value* encoded = QX_TRY(lookup_encoded_argument(item));
  if (encoded != nullptr) QX_TRY_VOID(take_encoded_path(item, value, *encoded));
  return value;
}
}  // namespace detail

namespace detail {
inline Status check_absolute_paths(const std::string& text) { return files::check_absolute_path(text); }
template <class T>
Status check_absolute_paths(const std::optional<T>& value) {
  return value ? check_absolute_paths(*value) : Status{};
}
template <class T>
Status check_absolute_paths(const std::vector<T>& values) {
  for (const auto& value : values) QX_TRY_VOID(check_absolute_paths(value));
  return {};
}
}  // namespace detail

// A path the core opens: read as a path argument, then refused with "Path contains a NUL byte"
// when any of its texts holds one (the system would see only the text before it) and with
// "Path is not absolute: <path>" when any of its paths is relative (the core's working folder is
// nobody's choice). T is a string, an optional or a vector of them, or a record that offers
// `check_absolute_paths` beside its type.
template <class T, Key K>
struct AbsolutePathArg {
  using type = T;
  static Result<T> read(const ArgumentItem& item) {
    auto value = QX_TRY((detail::read_path_argument<T, K>(item)));
    using detail::check_absolute_paths;
    QX_TRY_VOID(check_absolute_paths(value));
    return value;
  }
};

// One name inside a folder (a rename's new name, a state file's name): refused with "Path
// contains a NUL byte" when it holds one, and with `Refusal` when it holds a separator or is "."
// or "..".
template <class T, Key K, Key Refusal>
struct FileNameArg {
  static_assert(std::is_same_v<T, std::string>, "a file name argument is one string");
  using type = T;
  static Result<T> read(const ArgumentItem& item) {
    auto value = QX_TRY((detail::read_path_argument<T, K>(item)));
    QX_TRY_VOID(files::check_file_name(value, Refusal.view()));
    return value;
  }
};

// Why a path text may be relative: each is on the allow-list below with its key.
enum class RelativeBecause {
  BeneathRoot,     // resolved beneath the root the same call names
  PluginAsset,     // a file inside the plug-in's own folder
  SuggestedName,   // a suggestion the command makes into a file name itself
  StoredName,      // a member's file name, stored as text and never opened
  TypedAddress,    // what a person typed: a relative text is answered as no folder, never opened
  AnsweredPerPath,  // answered path by path: a relative one is no link or no conflict, never opened
  AnsweredByCheck,  // the plug-in path check answers a relative path in its own words
  NeverRead,        // the command answers the same for every path and opens none
  AuthorRoot        // only the development program reads it, and refuses any but its project root
};

// A path text that is legitimately relative: read as a path argument and refused with "Path
// contains a NUL byte" when any of its texts holds one; the command reads it against its own
// base, never against the core's working folder.
template <class T, Key K, RelativeBecause Why>
struct RelativePathArg {
  using type = T;
  static Result<T> read(const ArgumentItem& item) {
    auto value = QX_TRY((detail::read_path_argument<T, K>(item)));
    QX_TRY_VOID(detail::check_path_texts(value));
    return value;
  }
};

namespace detail {

// Whether `part` occurs in `text`. By position, not `find`: GCC's sanitizers keep a pointer's
// comparison with null out of constant evaluation, and `find` makes one.
consteval bool key_contains(std::string_view text, std::string_view part) {
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (text.substr(at, part.size()) == part) return true;
  }
  return false;
}

// Whether a key names a path or a file name.
consteval bool names_path(std::string_view key) {
  for (std::string_view part : {"path", "Path"}) {
    if (key_contains(key, part)) return true;
  }
  for (std::string_view end : {"Dir", "dir", "Root", "root", "ilename", "ileName", "newName"}) {
    if (key.ends_with(end)) return true;
  }
  for (std::string_view whole : {"sources", "destination", "cwd", "mountPoint", "targetCollection"}) {
    if (key == whole) return true;
  }
  return false;
}

// The relative path arguments of the command table, with why each is relative.
struct RelativeAllowed {
  std::string_view key;
  RelativeBecause why;
};
inline constexpr RelativeAllowed kRelativeAllowList[] = {
    {"root", RelativeBecause::AuthorRoot},                  // resolve_author_path_cmd
    {"relative", RelativeBecause::BeneathRoot},             // resolve_author_path_cmd, beneath "root"
    {"filename", RelativeBecause::PluginAsset},             // read_plugin_file_cmd
    {"suggestedFilename", RelativeBecause::SuggestedName},  // the external image saves
    {"filename", RelativeBecause::StoredName},              // the Workspace Folder member writes
    {"path", RelativeBecause::TypedAddress},                // resolve_explorer_directory_cmd
    {"paths", RelativeBecause::AnsweredPerPath},            // get_paths_link_info_cmd
    {"sources", RelativeBecause::AnsweredPerPath},          // check_conflicts_cmd, which never fails
    {"destDir", RelativeBecause::AnsweredPerPath},          // check_conflicts_cmd
    {"path", RelativeBecause::AnsweredByCheck},             // check_plugin_path_cmd
    {"workspacePath", RelativeBecause::NeverRead},          // the derived invalidations: no cell changes
};

consteval bool relative_allowed(std::string_view key, RelativeBecause why) {
  for (const auto& allowed : kRelativeAllowList) {
    if (allowed.key == key && allowed.why == why) return true;
  }
  return false;
}

// Whether a parameter that names a path takes a path type: every path the core opens is
// absolute, a file name is one name, and a relative path is on the allow-list.
template <class P>
struct path_type_checked : std::true_type {};
template <class T, Key K>
struct path_type_checked<Arg<T, K>> : std::bool_constant<!names_path(K.view())> {};
template <class T, Key K, Key Refusal>
struct path_type_checked<FileNameArg<T, K, Refusal>>
    : std::bool_constant<K.view().ends_with("ame") && !key_contains(K.view(), "ath")> {};
template <class T, Key K, RelativeBecause Why>
struct path_type_checked<RelativePathArg<T, K, Why>> : std::bool_constant<relative_allowed(K.view(), Why)> {};

}  // namespace detail

// The application handle; never fails.
struct AppHandle {
  using type = std::reference_wrapper<shell::App>;
  static constexpr std::string_view key_view = "app";
  static Result<type> read(const ArgumentItem& item) { return std::ref(*item.request.sender.app); }
};

// The label of the window whose page sent the call; never fails.
struct CallingWindow {
  using type = std::string;
  static Result<type> read(const ArgumentItem& item) { return item.request.sender.window_label; }
};

// Whether the call was relayed for a community plug-in (and so passed the plug-in call guard,
// which resolved and checked its paths); never fails.
struct PluginRelayed {
  using type = bool;
  static Result<type> read(const ArgumentItem& item) { return item.request.headers.get(kPluginHeader).has_value(); }
};

// The request's body and headers as they came; never fails.
struct WholeRequest {
  using type = std::reference_wrapper<const shell::CommandRequest>;
  static Result<type> read(const ArgumentItem& item) { return std::cref(item.request); }
};

// A managed state of type S, injected under key K.
template <class S, Key K>
struct State {
  using type = std::shared_ptr<S>;
  static Result<type> read(const ArgumentItem& item) {
    auto state = item.request.sender.app->state<S>();
    if (!state) {
      return fail(fmt::format(
          "state not managed for field `{}` on command `{}`. You must call `.manage()` before "
          "using this command",
          item.key, item.command));
    }
    return state;
  }
};

namespace detail {

template <class P>
struct is_json_argument : std::false_type {};
template <class T, Key K>
struct is_json_argument<Arg<T, K>> : std::true_type {};
template <class T, Key K>
struct is_json_argument<AbsolutePathArg<T, K>> : std::true_type {};
template <class T, Key K, Key Refusal>
struct is_json_argument<FileNameArg<T, K, Refusal>> : std::true_type {};
template <class T, Key K, RelativeBecause Why>
struct is_json_argument<RelativePathArg<T, K, Why>> : std::true_type {};

template <class P>
constexpr std::string_view key_of() {
  if constexpr (requires { P::key_view; }) {
    return P::key_view;
  } else {
    return {};
  }
}

template <class T, Key K>
constexpr std::string_view key_of_arg(Arg<T, K>*) { return K.view(); }
template <class T, Key K>
constexpr std::string_view key_of_arg(AbsolutePathArg<T, K>*) { return K.view(); }
template <class T, Key K, Key Refusal>
constexpr std::string_view key_of_arg(FileNameArg<T, K, Refusal>*) { return K.view(); }
template <class T, Key K, RelativeBecause Why>
constexpr std::string_view key_of_arg(RelativePathArg<T, K, Why>*) { return K.view(); }
template <class S, Key K>
constexpr std::string_view key_of_arg(State<S, K>*) { return K.view(); }
template <class P>
constexpr std::string_view key_of_arg(P*) { return key_of<P>(); }

// A gate that reads a managed state (its `needs_state`) has that state looked up before any
// argument is read, as a state parameter placed first would be.
template <class... P>
Status check_needed_states(const shell::CommandRequest& request) {
  Status status;
  [[maybe_unused]] auto check = [&]<class Param>() {
    if constexpr (requires { typename Param::needs_state; }) {
      using S = typename Param::needs_state;
      if (!status) return;
      ArgumentItem item{request.name, key_of_arg(static_cast<S*>(nullptr)), request};
      if (auto state = S::read(item); !state) status = fail(std::move(state).error());
    }
  };
  (check.template operator()<P>(), ...);
  return status;
}

// Reads every parameter in order; the first failure ends the reading.
template <class... P>
Result<std::tuple<typename P::type...>> read_parameters(const shell::CommandRequest& request) {
  static_assert((path_type_checked<P>::value && ...),
                "an argument whose key names a path takes AbsolutePathArg, a file name FileNameArg, and a "
                "relative path RelativePathArg on the allow-list");
  QX_TRY_VOID(check_needed_states<P...>(request));
  std::tuple<std::optional<typename P::type>...> slots;
  std::string error;
  bool failed = false;
  auto read_one = [&]<std::size_t I, class Param>() {
    if (failed) return;
    ArgumentItem item{request.name, key_of_arg(static_cast<Param*>(nullptr)), request};
    trace::Span span;
    if constexpr (is_json_argument<Param>::value) span = open_argument_span(item.key);
    span.enter();
    auto value = Param::read(item);
    span.close();
    if (!value) {
      failed = true;
      error = std::move(value).error();
      return;
    }
    std::get<I>(slots).emplace(std::move(*value));
  };
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (read_one.template operator()<I, P>(), ...);
  }(std::index_sequence_for<P...>{});
  if (failed) return fail(std::move(error));
  return std::apply([](auto&&... slot) { return std::tuple<typename P::type...>(std::move(*slot)...); },
                    std::move(slots));
}

// Once every parameter is read the JSON body is released, unless a parameter holds the whole
// request: a large call holds its values, not its parsed text beside them.
template <class... P>
void release_json_body(shell::CommandRequest& request) {
  if constexpr (!(std::is_same_v<P, WholeRequest> || ...)) {
    if (std::holds_alternative<json::Value>(request.body)) request.body = json::Value();
  }
}

template <class T>
void answer(shell::ReplyChannel& reply, Result<T>&& result) {
  if (!result) {
    reply.error(std::move(result).error());
    return;
  }
  if constexpr (std::is_void_v<T>) {
    reply.json("null");
  } else if constexpr (std::is_same_v<T, JsonText>) {
    reply.json(std::move(result->text));
  } else if constexpr (std::is_same_v<T, RawBytes>) {
    reply.bytes(std::move(result->bytes));
  } else if constexpr (std::is_same_v<T, JsonTextOrBytes>) {
    if (auto* text = std::get_if<JsonText>(&*result)) {
      reply.json(std::move(text->text));
    } else {
      reply.bytes(std::move(std::get<RawBytes>(*result).bytes));
    }
  } else {
    auto text = json::to_json(*result);
    if (!text) {
      reply.error(std::move(text).error());
      return;
    }
    reply.json(std::move(*text));
  }
}

// Describes how work that should have returned a value ended instead.
std::string describe_abnormal_end(std::exception_ptr error);

// Hand a task to the async run time or to the blocking pool. The posting is compiled once, in
// binding.cpp, instead of once for every command's task type.
// A task posted to the pool without a lane waits in the person's lane.
void post_to_io(shell::App& app, std::function<void()> task);
void post_to_pool(shell::App& app, std::function<void()> task);
void post_to_pool(shell::App& app, shell::Lane lane, std::function<void()> task);
// The lane the request's command belongs in.
shell::Lane lane_of(const shell::CommandRequest& request);

template <auto Fn, class Tuple>
auto call(Tuple&& values) {
  return std::apply([](auto&&... v) { return std::invoke(Fn, std::move(v)...); }, std::forward<Tuple>(values));
}

template <auto Fn, class... P>
void run_now(shell::CommandRequest& request) {
  auto values = read_parameters<P...>(request);
  if (!values) {
    request.reply.error(std::move(values).error());
    return;
  }
  release_json_body<P...>(request);
  try {
    auto result = call<Fn>(std::move(*values));
    answer(request.reply, std::move(result));
  } catch (...) {
    request.reply.error(fmt::format("Command {} failed: {}", request.name,
                                    describe_abnormal_end(std::current_exception())));
  }
}

// Posts to the async run time a task that reads the request's parameters and hands the
// request and their values to `then`; parameters that cannot be read are answered at once.
// `then` gets the run span, to enter while it answers.
template <class... P, class Then>
void with_parameters_on_io(shell::CommandRequest&& request, Then then) {
  auto& app = *request.sender.app;
  mark_handler(request.name, "async");
  post_to_io(app, [request = std::make_shared<shell::CommandRequest>(std::move(request)), run = open_run_span(),
                   then = std::move(then)]() mutable {
    auto values = [&] {
      trace::Entered entered(*run);
      return read_parameters<P...>(*request);
    }();
    if (!values) {
      trace::Entered entered(*run);
      request->reply.error(std::move(values).error());
      return;
    }
    release_json_body<P...>(*request);
    then(request, std::move(run), std::move(*values));
  });
}

// Runs `Fn` here and answers with its result, in the run span; when it does not end normally the
// answer is `JoinFailure` followed by the run time's description of how it ended.
template <Key JoinFailure, auto Fn, class Tuple>
void answer_here(shell::CommandRequest& request, trace::Span& run, Tuple values) {
  try {
    auto result = call<Fn>(std::move(values));
    trace::Entered entered(run);
    answer(request.reply, std::move(result));
  } catch (...) {
    trace::Entered entered(run);
    request.reply.error(std::string(JoinFailure.view()) + describe_abnormal_end(std::current_exception()));
  }
}

// `answer_here` on the blocking pool, in `lane`.
template <Key JoinFailure, auto Fn, class Tuple>
void answer_from_pool(const std::shared_ptr<shell::CommandRequest>& request, shell::Lane lane,
                      std::shared_ptr<trace::Span> run, Tuple values) {
  post_to_pool(*request->sender.app, lane, [request, run = std::move(run), values = std::move(values)]() mutable {
    answer_here<JoinFailure, Fn>(*request, *run, std::move(values));
  });
}

// `answer_from_pool` in the lane of the request's command.
template <Key JoinFailure, auto Fn, class Tuple>
void answer_from_pool(const std::shared_ptr<shell::CommandRequest>& request, std::shared_ptr<trace::Span> run,
                      Tuple values) {
  answer_from_pool<JoinFailure, Fn>(request, lane_of(*request), std::move(run), std::move(values));
}

}  // namespace detail

// `Fn`, answered with the text that `Encode`, the encoder of its result type, writes.
template <auto Fn, auto Encode>
inline constexpr auto encoded_reply = [](auto... values) -> Result<JsonText> {
  auto result = std::invoke(Fn, std::move(values)...);
  if (!result) return fail(std::move(result).error());
  auto text = Encode(std::move(*result));
  if (!text) return fail(std::move(text).error());
  return JsonText{std::move(*text)};
};

// Answered as one call with no join error, like the io kind below, but run on the blocking
// pool: a slow disk, database or child process never holds an io thread.
template <auto Fn, class... P>
void inline_cmd(shell::CommandRequest&& request) {
  auto& app = *request.sender.app;
  detail::mark_handler(request.name, "sync");
  const auto lane = detail::lane_of(request);
  detail::post_to_pool(app, lane, [request = std::make_shared<shell::CommandRequest>(std::move(request))] {
    auto run = detail::open_run_span();
    trace::Entered entered(*run);
    detail::run_now<Fn, P...>(*request);
  });
}

// Runs on the thread that delivered the request and answers before it returns; only for
// commands that touch nothing but memory, so they answer even while the pool is busy.
template <auto Fn, class... P>
void io_inline_cmd(shell::CommandRequest&& request) {
  detail::mark_handler(request.name, "sync");
  auto run = detail::open_run_span();
  trace::Entered entered(*run);
  detail::run_now<Fn, P...>(request);
}

// Moves the request into a task on the async run time and returns at once.
template <auto Fn, class... P>
void task_cmd(shell::CommandRequest&& request) {
  auto& app = *request.sender.app;
  detail::mark_handler(request.name, "async");
  detail::post_to_io(app, [request = std::make_shared<shell::CommandRequest>(std::move(request)),
                           run = detail::open_run_span()] {
    trace::Entered entered(*run);
    detail::run_now<Fn, P...>(*request);
  });
}

// A task whose work runs on the blocking pool; when that work does not end normally the
// answer is `JoinFailure` followed by the run time's description of how it ended.
template <Key JoinFailure, auto Fn, class... P>
void blocking_cmd(shell::CommandRequest&& request) {
  detail::with_parameters_on_io<P...>(std::move(request), [](const auto& request, auto run, auto values) {
    detail::answer_from_pool<JoinFailure, Fn>(request, std::move(run), std::move(values));
  });
}

}  // namespace quorex::commands
