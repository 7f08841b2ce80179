/*
 * Carries a call over to the default main context and hands its result back. A caller that owns
 * the context runs fn directly; otherwise a heap Job goes to GLib and the caller blocks, so the
 * main loop must not itself be waiting for that caller.
 */
#pragma once

#include <glib.h>

#include <future>
#include <type_traits>
#include <utility>

namespace quorex::shell {

// Runs fn on the GTK main thread and waits for its result.
template <class Fn>
auto on_main(Fn&& fn) -> decltype(fn()) {
  using R = decltype(fn());
  GMainContext* context = g_main_context_default();
  if (g_main_context_is_owner(context)) return fn();
  struct Job {
    Fn fn;
    std::promise<R> promise;
  };
  auto* job = new Job{std::forward<Fn>(fn), {}};
  // Taken before the job is handed over, because GLib may run and delete it before this thread
  // goes on.
  auto future = job->promise.get_future();
  g_main_context_invoke_full(
      context, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        if constexpr (std::is_void_v<R>) {
          job->fn();
          job->promise.set_value();
        } else {
          job->promise.set_value(job->fn());
        }
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<Job*>(data); });
  return future.get();
}

}  // namespace quorex::shell
