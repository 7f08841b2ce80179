#pragma once

#include <string_view>

namespace quorex {

// Writes every byte of BYTES to FD, going on after a partial write and an interrupted call.
// Answers 0, or the errno of the write that failed (EIO for one that wrote nothing), which errno
// then also holds.
// Async-signal-safe: it calls write() and nothing else.
int write_all(int fd, std::string_view bytes) noexcept;

// The same over a socket, with SIGPIPE held back: a peer that went away is EPIPE.
int send_all(int socket, std::string_view bytes) noexcept;

}  // namespace quorex
