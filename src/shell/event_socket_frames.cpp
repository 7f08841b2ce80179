/*
 * Moves frames between the hub and the page once the handshake is done. send() posts to the
 * socket's executor, where the queue is filled and drained by one write at a time, while a
 * standing read notices the page leaving. Errors and overflow all end in fail(), which settles the
 * byte counts and tells the hub.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <boost/asio/post.hpp>

#include "shell/event_socket_session.h"

namespace quorex::shell::event_socket_detail {

void EventSocket::send(std::shared_ptr<const std::string> message) {
  // Counted before the post, so pending_bytes() also sees messages that have not reached the
  // queue.
  pending_ += static_cast<std::int64_t>(message->size());
  asio::post(ws_.get_executor(), [self = shared_from_this(), message = std::move(message)] {
    // The limit is in bytes and includes the frame being written. With a limit of 1000 and 900
    // queued, a message of 100 still fits and one of 101 ends the socket. The refused message is
    // not in queued_bytes_, so its size is taken off separately from what fail() subtracts.
    if (self->dead_ || self->queued_bytes_ + message->size() > self->options_.queue_limit) {
      self->pending_ -= static_cast<std::int64_t>(message->size());
      // A page that stops reading is cut off rather than held in memory.
      if (!self->dead_) self->fail();
      return;
    }
    self->queued_bytes_ += message->size();
    self->queue_.push_back(message);
    // Any longer queue means a write is already running, and its handler will go on to this
    // message; a stream allows only one write at a time.
    if (self->queue_.size() == 1) self->write();
  });
}

std::size_t EventSocket::pending_bytes() const {
  auto pending = pending_.load();
  return pending > 0 ? static_cast<std::size_t>(pending) : 0;
}

void EventSocket::read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    if (error) return self->fail();
    // What the page sends is thrown away; the read is kept going to learn of a close or an error.
    self->buffer_.consume(self->buffer_.size());
    self->read();
  });
}

void EventSocket::write() {
  ws_.text(true);
  auto message = queue_.front();
  // The handler holds its own reference to the message, because fail() may clear the queue while
  // the write still uses the bytes.
  ws_.async_write(asio::buffer(*message), [self = shared_from_this(), message](beast::error_code error, std::size_t) {
    // fail() has already subtracted this message and emptied the queue, so touching either again
    // would count it twice.
    if (self->dead_) return;
    if (error) return self->fail();
    self->queued_bytes_ -= message->size();
    self->pending_ -= static_cast<std::int64_t>(message->size());
    self->queue_.pop_front();
    if (!self->queue_.empty()) self->write();
  });
}

void EventSocket::fail() {
  if (dead_) return;
  // Set before the stream is closed: the operations that the close aborts come back with errors
  // and must find the work done.
  dead_ = true;
  pending_ -= static_cast<std::int64_t>(queued_bytes_);
  queue_.clear();
  queued_bytes_ = 0;
  beast::get_lowest_layer(ws_).close();
  // An unset hub_alive counts as a living hub.
  if (!options_.hub_alive || options_.hub_alive()) hub_.detach(this);
}

}  // namespace quorex::shell::event_socket_detail
