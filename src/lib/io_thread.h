#pragma once

#include <boost/asio/io_context.hpp>

namespace quorex::lib {

// Runs `io` on this thread until it stops. A handler's exception is logged and the thread
// goes on running the others: no request ends the process.
void run_io_thread(boost::asio::io_context& io);

}  // namespace quorex::lib
