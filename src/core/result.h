#pragma once

#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace quorex {

// A fallible operation returns its value or an error; a command's error is one message string.
template <class T, class E = std::string>
using Result = tl::expected<T, E>;

using Status = Result<void>;

template <class E>
[[nodiscard]] inline tl::unexpected<std::decay_t<E>> fail(E&& error) {
  return tl::unexpected<std::decay_t<E>>(std::forward<E>(error));
}

[[nodiscard]] inline tl::unexpected<std::string> fail(const char* message) {
  return tl::unexpected<std::string>(message);
}

}  // namespace quorex

// Propagates a failure: `auto v = QX_TRY(expr);` yields the value or returns the error.
#define QX_TRY(expr)                                                  \
  ({                                                                  \
    auto&& qx_try_result_ = (expr);                                   \
    if (!qx_try_result_) return ::tl::unexpected(std::move(qx_try_result_).error()); \
    std::move(qx_try_result_).value();                                \
  })

// The same for a Result<void>.
#define QX_TRY_VOID(expr)                                             \
  do {                                                                \
    auto&& qx_try_result_ = (expr);                                   \
    if (!qx_try_result_) return ::tl::unexpected(std::move(qx_try_result_).error()); \
  } while (false)
