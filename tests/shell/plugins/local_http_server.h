/*
 * Answers each request to a local test server through one handler function and keeps a copy of the
 * request first. The server calls serve, which records under a mutex, asks the handler for a
 * status and body, and writes the whole response in one send. Tests read the record through
 * requests while the server may still be running.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace quorex::testing {

// An HTTP server on 127.0.0.1 with one handler for every request, remembering the requests.
class LocalHttpServer {
 public:
  struct Request {
    HttpTestServer::Request head;
    const std::string& target() const { return head.path; }
    std::string operator[](std::string_view field) const { return head.field(field); }
  };
  struct Answer {
    unsigned status = 200;
    std::string body;
  };
  using Handler = std::function<Answer(const Request&)>;

  explicit LocalHttpServer(Handler handler) : handler_(std::move(handler)) {}

  std::string url() const {
    const std::string root = server_.url("/");
    // Drops the trailing slash so that callers can append paths that begin with one.
    return root.substr(0, root.size() - 1);
  }

  std::vector<Request> requests() {
    // Returns a copy made under the lock, so a request arriving later cannot change the list while
    // a test reads it.
    std::scoped_lock lock(mutex_);
    return requests_;
  }

 private:
  void serve(const HttpTestServer::Request& head, const HttpTestServer::Connection& out) {
    const Request request{head};
    {
      // The lock ends with this block, before the handler runs, so a slow handler does not hold up
      // requests(), and the request is on record even while its answer is pending.
      std::scoped_lock lock(mutex_);
      requests_.push_back(request);
    }
    const Answer answer = handler_(request);
    out.send("HTTP/1.1 " + std::to_string(answer.status) + " \r\nConnection: close\r\nContent-Length: " +
             std::to_string(answer.body.size()) + "\r\n\r\n" + answer.body);
  }

  Handler handler_;
  std::mutex mutex_;
  std::vector<Request> requests_;
  // Last, so it stops before the members its threads use go away.
  HttpTestServer server_{HttpTestServer::RequestHandler(
      [this](const HttpTestServer::Request& head, const HttpTestServer::Connection& out) { serve(head, out); })};
};

}  // namespace quorex::testing
