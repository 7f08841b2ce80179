#pragma once

#include <type_traits>
#include <utility>

#include "core/poison_mutex.h"
#include "core/result.h"
#include "core/sqlite/database.h"

namespace quorex::app_store {

// The managed state of the application database: its one connection behind a lock that
// every Layout, dock and backup operation holds for its whole duration.
class AppDbState {
 public:
  explicit AppDbState(sqlite::Database connection) : connection_("app.db lock was poisoned", std::move(connection)) {}

  // Runs fn(connection), which returns a quorex::Result, under the lock; a lock left
  // unusable by a failed holder answers "app.db lock was poisoned" without running fn.
  template <class Fn>
  std::invoke_result_t<Fn, sqlite::Database&> with_connection(Fn&& fn) {
    auto outcome = connection_.with(std::forward<Fn>(fn));
    if (!outcome) return fail(std::move(outcome).error());
    return std::move(*outcome);
  }

 private:
  PoisonMutex<sqlite::Database> connection_;
};

}  // namespace quorex::app_store
