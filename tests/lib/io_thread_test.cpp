#include "lib/io_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <boost/asio/post.hpp>

namespace quorex::lib {
namespace {

TEST(RunIoThread, AHandlerThatThrowsEndsNeitherTheThreadNorTheProcess) {
  boost::asio::io_context io;
  int ran = 0;
  boost::asio::post(io, [] { throw std::runtime_error("bad request"); });
  boost::asio::post(io, [&ran] { ++ran; });
  boost::asio::post(io, [] { throw 42; });
  boost::asio::post(io, [&ran] { ++ran; });
  run_io_thread(io);  // returns once the work is done
  EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace quorex::lib
