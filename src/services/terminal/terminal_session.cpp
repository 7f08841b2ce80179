/*
 * Runs one pseudo-terminal with four threads that share their state under mutex_ and wake each
 * other through changed_. read_output fills a bounded queue, forward_output empties it into
 * events, drain_input sends input the terminal did not take at once, and wait_for_exit notes the
 * end of the child. end stops the reader and writer, hangs up, and leaves the rest to a fifth
 * thread, which joins the other two and sets ended_. wait_ended waits for that thread, so it has
 * to follow end.
 */
#include "services/terminal/terminal_session.h"

#include <sodium.h>

#include <chrono>
#include <csignal>
#include <string_view>
#include <utility>

#include "core/event_backlog.h"

namespace quorex::terminal {

namespace {

using namespace std::chrono_literals;

constexpr auto kQuiet = 16ms;
constexpr auto kHangUpGrace = 2s;

// The payload of an output event: the bytes in standard base64 as a JSON string.
std::string base64_payload(std::string_view bytes) {
  // The macro counts the terminating NUL, and one more byte holds the opening quote: 3 input bytes
  // need 4 + 1 + 1 = 6. The base64 alphabet has no character that JSON must escape.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL) + 1, '\0');
  sodium_bin2base64(out.data() + 1, out.size() - 1, reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  out[0] = '"';
  out.push_back('"');
  return out;
}

}  // namespace

std::shared_ptr<TerminalSession> TerminalSession::start(EventSink& events, std::string window, std::string id,
                                                        platform::Pty pty) {
  std::shared_ptr<TerminalSession> session(
      new TerminalSession(events, std::move(window), std::move(id), std::move(pty)));
  // The threads hold a bare pointer, as a shared one would keep the session alive while they run.
  // The destructor waits for them instead.
  TerminalSession* self = session.get();
  self->forwarder_ = std::thread([self] { self->forward_output(); });
  self->reader_ = std::thread([self] { self->read_output(); });
  self->writer_ = std::thread([self] { self->drain_input(); });
  self->waiter_ = std::thread([self] { self->wait_for_exit(); });
  return session;
}

TerminalSession::TerminalSession(EventSink& events, std::string window, std::string id, platform::Pty pty)
    : events_(events),
      window_(std::move(window)),
      id_(std::move(id)),
      output_event_("terminal_output:" + id_),
      exit_event_("terminal_exit:" + id_),
      pty_(std::move(pty)) {}

TerminalSession::~TerminalSession() {
  end();
  wait_ended();
}

Status TerminalSession::write(std::span<const std::uint8_t> bytes) {
  std::scoped_lock lock(mutex_);
  // Refused as a whole: when the queue lacks room, none of these bytes are taken.
  if (input_.size() + bytes.size() > kInputQueueBytes) return fail("Failed to write to terminal: input queue full");
  std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Writing directly is right only with an empty queue, otherwise these bytes would overtake the
  // ones still waiting.
  if (input_.empty() && !rest.empty()) {
    auto written = pty_.write_some(rest);
    if (!written) return fail("Failed to write to terminal: " + written.error());
    rest.remove_prefix(*written);
  }
  if (!rest.empty()) {
    input_.append(rest);
    changed_.notify_all();
  }
  return {};
}

Status TerminalSession::resize(platform::TerminalSize size) {
  auto resized = pty_.resize(size);
  if (!resized) return fail("Failed to resize terminal: " + resized.error());
  return {};
}

void TerminalSession::end() {
  {
    std::scoped_lock lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    changed_.notify_all();
  }
  // The reader and writer may be blocked inside pty_, where changed_ does not reach them. Both are
  // joined before close_master, so neither is still using the master when it closes.
  pty_.wake();
  reader_.join();
  writer_.join();
  pty_.signal_group(SIGHUP);
  pty_.close_master();
  ender_ = std::thread([this] { finish_ending(); });
}

bool TerminalSession::ended() const {
  std::scoped_lock lock(mutex_);
  return ended_;
}

void TerminalSession::wait_ended() {
  if (ender_.joinable()) ender_.join();
}

void TerminalSession::read_output() {
  std::string chunk;
  for (;;) {
    chunk.clear();
    if (pty_.read(chunk, kReadBytes) != platform::Pty::ReadStatus::Data) break;
    std::unique_lock lock(mutex_);
    // A full backlog stops further reading. The test comes before the chunk is added, so the total
    // may pass the limit by one chunk.
    changed_.wait(lock, [&] { return stopping_ || output_bytes_ < kOutputBacklogBytes; });
    if (stopping_) break;
    output_bytes_ += chunk.size();
    output_.push_back(std::exchange(chunk, std::string()));
    changed_.notify_all();
  }
  std::scoped_lock lock(mutex_);
  // Set on each way out of the loop, since forward_output finishes only once it sees this.
  output_done_ = true;
  changed_.notify_all();
}

// Output goes out in batches ended by 16 ms without new output, or at once when a batch
// grows past kBatchBytes; after the last batch comes one exit event.
void TerminalSession::forward_output() {
  std::string batch;
  std::unique_lock lock(mutex_);
  for (;;) {
    // Each arrival leads back here and restarts the 16 ms, so a timeout with nothing queued means
    // the output has paused.
    changed_.wait_for(lock, kQuiet, [&] { return !output_.empty() || output_done_; });
    if (!output_.empty()) {
      bool full = false;
      while (!output_.empty() && !full) {
        batch += output_.front();
        output_bytes_ -= output_.front().size();
        output_.pop_front();
        full = batch.size() > kBatchBytes;
      }
      // read_output may be waiting for the room just made.
      changed_.notify_all();
      if (full) {
        // emit_batch locks mutex_ itself and may sleep, so it is called with the lock released.
        lock.unlock();
        emit_batch(batch);
        lock.lock();
      }
      continue;
    }
    // Looked at only when the queue is empty, so chunks read before the end still go out.
    if (output_done_) break;
    if (!batch.empty()) {
      lock.unlock();
      emit_batch(batch);
      lock.lock();
    }
  }
  lock.unlock();
  if (!batch.empty()) emit_batch(batch);
  events_.emit_to(window_, exit_event_, "");
}

void TerminalSession::emit_batch(std::string& batch) {
  // A page that reads slowly holds the output here, and the shell behind it, rather than
  // letting its event queue overflow.
  auto* backlog = dynamic_cast<EventBacklog*>(&events_);
  while (backlog != nullptr && backlog->pending_bytes(window_) > kPageBacklogBytes) {
    {
      std::scoped_lock lock(mutex_);
      // finish_ending joins this thread, so once the session is stopping the batch goes out
      // without waiting for the page.
      if (stopping_) break;
    }
    std::this_thread::sleep_for(2ms);
  }
  events_.emit_to(window_, output_event_, base64_payload(batch));
  batch.clear();
}

void TerminalSession::drain_input() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !input_.empty(); });
    if (stopping_) return;
    lock.unlock();
    bool writable = pty_.wait_writable();
    // input_ may have grown during the wait but not shrunk, because only this thread removes from
    // it.
    lock.lock();
    if (!writable || stopping_) return;
    auto written = pty_.write_some(input_);
    if (!written) {
      input_.clear();  // the terminal is gone; nothing will take the rest
      continue;
    }
    // The terminal may take just a part; the rest stays in front and goes out on the next round.
    input_.erase(0, *written);
  }
}

void TerminalSession::wait_for_exit() {
  (void)pty_.wait_exit();
  std::scoped_lock lock(mutex_);
  reaped_ = true;
  changed_.notify_all();
}

void TerminalSession::finish_ending() {
  const auto deadline = std::chrono::steady_clock::now() + kHangUpGrace;
  {
    std::unique_lock lock(mutex_);
    // The shell may be gone while other processes of its group still run, so both are checked.
    // Nothing signals changed_ when the group empties, hence the short waits.
    while (!(reaped_ && !pty_.group_exists()) && std::chrono::steady_clock::now() < deadline) {
      changed_.wait_for(lock, 10ms);
    }
  }
  // Without this, a shell that ignores the hang-up would keep the join of waiter_ blocked.
  if (pty_.group_exists()) pty_.signal_group(SIGKILL);
  waiter_.join();
  forwarder_.join();
  std::scoped_lock lock(mutex_);
  // Set after the joins, so true means that the session's four working threads have finished.
  ended_ = true;
  changed_.notify_all();
}

}  // namespace quorex::terminal
