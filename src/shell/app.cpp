#include "shell/app.h"

namespace quorex::shell {

App::App(boost::asio::io_context& io, boost::asio::thread_pool& blocking, const StartupContext& context)
    : io_(io), blocking_(blocking), context_(context) {}

}  // namespace quorex::shell
