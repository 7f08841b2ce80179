#pragma once

// The program's command channel on a loopback port, with one keep-alive client connection
// holding the main window's secret: what the benchmarks measure commands through. The server
// and the connection are compiled once, in loopback_channel.cpp.

#include <memory>
#include <string>
#include <string_view>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "shell/app.h"

namespace quorex::bench {

class LoopbackChannel {
 public:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  using Response = boost::beast::http::response<boost::beast::http::string_body>;

  LoopbackChannel();
  LoopbackChannel(const LoopbackChannel&) = delete;
  LoopbackChannel& operator=(const LoopbackChannel&) = delete;
  ~LoopbackChannel();

  shell::App& app();
  unsigned short port() const;
  // The main window's secret, as its page holds it.
  const std::string& secret() const;

  // A command call with a JSON body, ready to send again and again.
  Request request(std::string_view command, std::string body) const;

  // Sends the request and reads the whole reply, however large.
  Response round_trip(const Request& request);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace quorex::bench
