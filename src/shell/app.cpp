/*
 * Binds the application handle to the caller's run time, pool and startup context, all held by
 * reference, so they must outlive it.
 */
#include "shell/app.h"

namespace quorex::shell {

App::App(boost::asio::io_context& io, boost::asio::thread_pool& blocking, const StartupContext& context,
         std::size_t bulk_workers)
    : io_(io), blocking_(blocking), lanes_(blocking, bulk_workers), context_(context) {}

}  // namespace quorex::shell
