#pragma once

// Bindings whose work races a time limit: the timer and strand they need stay out of the
// other bindings' units.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "commands/binding.h"

namespace quorex::commands {

namespace detail {
// Work racing a deadline: the first of the two to claim it answers.
struct AnswerRace {
  std::mutex mutex;
  bool answered = false;
  bool claim() {
    std::scoped_lock lock(mutex);
    return !std::exchange(answered, true);
  }
};
}  // namespace detail

// `blocking_cmd` with a time limit counted from the hand-over to the pool: when the work has
// not ended by then the answer is `TimedOut`, and the work runs on with its result dropped.
template <Key JoinFailure, Key TimedOut, int LimitMs, auto Fn, class... P>
void limited_blocking_cmd(shell::CommandRequest&& request) {
  detail::with_parameters_on_io<P...>(std::move(request), [](const auto& request, auto run, auto values) {
    auto race = std::make_shared<detail::AnswerRace>();
    // The timer is only touched on its strand: the pool thread's cancel is posted there.
    auto timer = std::make_shared<boost::asio::steady_timer>(boost::asio::make_strand(request->sender.app->io()),
                                                             std::chrono::milliseconds(LimitMs));
    auto& app = *request->sender.app;
    // Only the side that claims the answer enters the run span.
    const auto lane = detail::lane_of(*request);
    detail::post_to_pool(app, lane, [request, race, timer, run, values = std::move(values)]() mutable {
      try {
        auto result = detail::call<Fn>(std::move(values));
        if (race->claim()) {
          trace::Entered entered(*run);
          detail::answer(request->reply, std::move(result));
        }
      } catch (...) {
        if (race->claim()) {
          trace::Entered entered(*run);
          request->reply.error(std::string(JoinFailure.view()) +
                               detail::describe_abnormal_end(std::current_exception()));
        }
      }
      boost::asio::post(timer->get_executor(), [timer] { timer->cancel(); });
    });
    boost::asio::post(timer->get_executor(), [request, race, timer, run] {
      timer->async_wait([request, race, timer, run](const boost::system::error_code& error) {
        if (!error && race->claim()) {
          trace::Entered entered(*run);
          request->reply.error(std::string(TimedOut.view()));
        }
      });
    });
  });
}

}  // namespace quorex::commands
