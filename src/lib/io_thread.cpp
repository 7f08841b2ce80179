/*
 * Keeps one thread serving an io_context by calling run again after a handler has thrown, and ends
 * when run returns normally.
 */
#include "lib/io_thread.h"

#include <cstdio>
#include <exception>

namespace quorex::lib {

void run_io_thread(boost::asio::io_context& io) {
  for (;;) {
    try {
      io.run();
      return;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "quorex: a task failed: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "quorex: a task failed\n");
    }
  }
}

}  // namespace quorex::lib
