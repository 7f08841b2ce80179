/*
 * Answers HTTP requests from tests over a loopback socket. An accept thread polls the listener and
 * gives each client a thread of its own, which reads up to the blank line after the header fields,
 * parses that head and calls the handler once. The handler writes the whole raw answer, status
 * line included, after which the connection is closed. All threads watch stopping_, which the
 * destructor sets before it joins them.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/write_all.h"

namespace quorex::testing {

// An HTTP/1.1 server on 127.0.0.1 with a port of its own, answering each connection on a
// thread with `handler`, which gets the request's path and writes the raw answer.
class HttpTestServer {
 public:
  // Borrows the descriptor and the server's stop flag. The connection's thread closes the
  // descriptor once the handler returns, so a handler must not keep a copy for later.
  class Connection {
   public:
    Connection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
    // Writes everything; false once the client has gone.
    bool send(std::string_view bytes) const {
      return send_all(fd_, bytes) == 0;
    }
    // Waits up to `limit`, returning early when the server stops.
    void stall(std::chrono::milliseconds limit) const {
      const auto end = std::chrono::steady_clock::now() + limit;
      while (!stopping_ && std::chrono::steady_clock::now() < end) {
        // Sleeps in short slices, so a stop is noticed after about 20 ms instead of after the
        // whole limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }

   private:
    int fd_;
    const std::atomic<bool>& stopping_;
  };

  // The request line and header fields of one request.
  struct Request {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> fields;

    // The field's value, "" when absent; names compare without case.
    std::string field(std::string_view name) const {
      const auto same = [&](const auto& f) {
        // The form with both ends also compares lengths, so "Content" does not match
        // "Content-Type". The casts are needed because tolower is undefined for negative char
        // values.
        return std::equal(f.first.begin(), f.first.end(), name.begin(), name.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                      std::tolower(static_cast<unsigned char>(b)); });
      };
      // With a repeated field, the first one wins.
      const auto found = std::find_if(fields.begin(), fields.end(), same);
      return found == fields.end() ? std::string() : found->second;
    }
  };

  using Handler = std::function<void(const std::string& path, const Connection& connection)>;
  using RequestHandler = std::function<void(const Request& request, const Connection& connection)>;

  explicit HttpTestServer(Handler handler)
      : HttpTestServer(RequestHandler([handler = std::move(handler)](const Request& request, const Connection& out) {
          handler(request.path, out);
        })) {}

  explicit HttpTestServer(RequestHandler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then writes the chosen one back into
    // `address`.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    port_ = ntohs(address.sin_port);
    // Started in the body, when all members are initialised: accept_loop uses mutex_ and
    // connections_, which are declared after acceptor_.
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~HttpTestServer() {
    // The flag comes first, or the join would never return. The acceptor is joined before the
    // connections, so that no thread is added to the vector during the loop. A handler that blocks
    // without regard to the stop holds up this destructor.
    stopping_ = true;
    acceptor_.join();
    std::lock_guard lock(mutex_);
    for (auto& t : connections_) t.join();
    ::close(listener_);
  }

  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

 private:
  void accept_loop() {
    while (!stopping_) {
      pollfd watched{listener_, POLLIN, 0};
      // The timeout brings the loop back to stopping_ every 20 ms; a blocking accept would not
      // notice the flag.
      if (::poll(&watched, 1, 20) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      connections_.emplace_back([this, fd] {
        serve(fd);
        ::close(fd);
      });
    }
  }

  void serve(int fd) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      // A client that opened a connection and never asks does not hold the server's end.
      pollfd readable{fd, POLLIN, 0};
      // Poll answers 0 only on a timeout, so data, a hang-up or an error ends this wait and is
      // left to recv.
      while (!stopping_ && ::poll(&readable, 1, 20) == 0) {
      }
      if (stopping_) return;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      // The client closed or failed before its head was complete, so the handler is not called.
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    handler_(parse(request), Connection(fd, stopping_));
    ::shutdown(fd, SHUT_WR);
  }

  // For "GET /a HTTP/1.1" the first space is at 3 and the next at 6, so the path is the 2
  // characters from 4. In a line without a space npos + 1 wraps to 0, and method and path are both
  // the whole line.
  static Request parse(const std::string& head) {
    Request parsed;
    const auto line_end = head.find("\r\n");
    const std::string line = head.substr(0, line_end);
    const auto first = line.find(' ');
    parsed.method = line.substr(0, first);
    const auto start = first + 1;
    parsed.path = line.substr(start, line.find(' ', start) - start);
    for (auto at = line_end + 2; at < head.size();) {
      const auto end = head.find("\r\n", at);
      // An empty line ends the fields; a body received along with the head is ignored.
      if (end == std::string::npos || end == at) break;
      const std::string field = head.substr(at, end - at);
      const auto colon = field.find(':');
      if (colon != std::string::npos) {
        // In "Host: x" the colon is at 4 and the value starts at 6. Leading spaces are dropped,
        // trailing ones stay.
        const auto value = field.find_first_not_of(' ', colon + 1);
        parsed.fields.emplace_back(field.substr(0, colon), value == std::string::npos ? "" : field.substr(value));
      }
      at = end + 2;
    }
    return parsed;
  }

  RequestHandler handler_;
  int listener_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> connections_;
};

}  // namespace quorex::testing
