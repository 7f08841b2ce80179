/*
 * Both functions pass their system call as a lambda to one loop, which handles short writes,
 * interrupted calls and errors.
 */
#include "core/write_all.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace quorex {

namespace {

template <class WriteSome>
int write_each_byte(std::string_view bytes, WriteSome write_some) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = write_some(bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Zero is no failure to the system call, so errno is set here; without this exit the loop
    // could repeat on the same bytes.
    if (n == 0) return errno = EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

int write_all(int fd, std::string_view bytes) noexcept {
  return write_each_byte(bytes, [fd](std::string_view rest) { return ::write(fd, rest.data(), rest.size()); });
}

int send_all(int socket, std::string_view bytes) noexcept {
  return write_each_byte(bytes,
                         [socket](std::string_view rest) { return ::send(socket, rest.data(), rest.size(), MSG_NOSIGNAL); });
}

}  // namespace quorex
