#pragma once

// One shell on a pseudo-terminal and its four threads: the reader takes the output, the
// forwarder batches it into events for the window that started the session, the writer
// drains input the terminal did not take at once, and the waiter reaps the shell.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "core/event_sink.h"
#include "core/result.h"
#include "platform/pty.h"

namespace quorex::terminal {

// The output read in one go.
inline constexpr std::size_t kReadBytes = 4096;
// A batch is sent as soon as it holds more than this.
inline constexpr std::size_t kBatchBytes = 65'535;
// Input waiting for the shell; a write past it is refused.
inline constexpr std::size_t kInputQueueBytes = 1 << 20;
// Output read but not yet sent; the reader waits above it, and the shell with it.
inline constexpr std::size_t kOutputBacklogBytes = 1 << 20;
// Events waiting for the window's pages; the forwarder waits above it.
inline constexpr std::size_t kPageBacklogBytes = 8 << 20;

class TerminalSession {
 public:
  // Starts the session's threads; its events go to the window `window` of `events`.
  static std::shared_ptr<TerminalSession> start(EventSink& events, std::string window, std::string id,
                                                platform::Pty pty);

  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  // Ends the session and waits for it (see wait_ended).
  ~TerminalSession();

  const std::string& id() const { return id_; }
  const std::string& window() const { return window_; }
  int pid() const { return pty_.pid(); }

  // Writes what the shell takes at once and queues the rest for the writer thread.
  // Failure: "Failed to write to terminal: " and the cause.
  Status write(std::span<const std::uint8_t> bytes);
  Status resize(platform::TerminalSize size);

  // Stops reading and writing, hangs up the shell's process group and closes the terminal;
  // answers at once. The group gets SIGKILL if it is still there 2 s later.
  void end();
  // Whether end() has finished its work in the background: the shell reaped, the group gone
  // or killed, the exit event sent.
  bool ended() const;
  // Waits for that.
  void wait_ended();

 private:
  TerminalSession(EventSink& events, std::string window, std::string id, platform::Pty pty);

  void read_output();
  void forward_output();
  void drain_input();
  void wait_for_exit();
  void finish_ending();
  void emit_batch(std::string& batch);

  EventSink& events_;
  const std::string window_;
  const std::string id_;
  const std::string output_event_;
  const std::string exit_event_;
  platform::Pty pty_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool reaped_ = false;
  bool ended_ = false;
  // Reader to forwarder.
  std::deque<std::string> output_;
  std::size_t output_bytes_ = 0;
  bool output_done_ = false;
  // Command side to writer.
  std::string input_;

  std::thread reader_;
  std::thread forwarder_;
  std::thread writer_;
  std::thread waiter_;
  std::thread ender_;
};

}  // namespace quorex::terminal
