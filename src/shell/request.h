#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorex::shell {

class App;
class SpooledBody;

// Where a streamed body is staged: a folder, and the target name and kind of the staged name
// used when the file needs one (see platform::StagedFile).
struct SpoolPlace {
  std::string folder;
  std::string target_name;
  std::string kind;
  // What `folder` names while the staged file is made (a descriptor it is reached through).
  std::shared_ptr<const void> holds;
};

using Bytes = std::vector<std::uint8_t>;

// A call's body: the parsed JSON argument object (or any JSON value), raw bytes, or raw
// bytes the server streamed to a staged file in the folder of the call's target.
using RequestBody = std::variant<nlohmann::json, Bytes, std::shared_ptr<SpooledBody>>;

// Request headers; names match without regard to case.
class Headers {
 public:
  void add(std::string name, std::string value);
  // Replaces every entry of that name with one.
  void set(std::string name, std::string value);
  std::optional<std::string_view> get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The webview that sent a call: the application and its window's label.
struct Sender {
  App* app = nullptr;
  std::string window_label;
};

// What a call is answered with.
struct Reply {
  enum class Kind { Json, Bytes, Error };
  Kind kind = Kind::Json;
  std::string text;  // JSON text for Json; the message for Error
  Bytes bytes;
};

// Answers its request exactly once. The first answer consumes it; a channel dropped
// without an answer answers with an internal error so that no caller waits forever.
class ReplyChannel {
 public:
  using Sink = std::function<void(Reply)>;

  ReplyChannel() = default;
  explicit ReplyChannel(Sink sink) : sink_(std::move(sink)) {}
  ReplyChannel(ReplyChannel&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
  ReplyChannel& operator=(ReplyChannel&& other) noexcept;
  ReplyChannel(const ReplyChannel&) = delete;
  ReplyChannel& operator=(const ReplyChannel&) = delete;
  ~ReplyChannel();

  void json(std::string text);
  void bytes(Bytes data);
  void error(std::string message);
  // Lets go of the channel without answering: the caller answers by other means.
  void discard() { sink_ = nullptr; }
  bool answered() const { return !sink_; }

 private:
  void send(Reply reply);
  Sink sink_;
};

// The capability entries the shell matched for a call; passed on untouched.
struct AccessEntries {
  std::vector<std::uint64_t> scope_ids;
};

// One call on the command channel. Handing it on moves all of it.
struct CommandRequest {
  std::string name;
  RequestBody body;
  Headers headers;
  Sender sender;
  ReplyChannel reply;
  AccessEntries access;
};

}  // namespace quorex::shell
