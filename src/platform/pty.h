#pragma once

// A program on a pseudo-terminal: the master end stays here, the child runs in a session of
// its own with the slave as its controlling terminal and its standard streams.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorex::platform {

struct TerminalSize {
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
};

struct PtyLaunch {
  std::string program;                   // the file to execute
  std::vector<std::string> arguments;    // the argument vector, its first element included
  std::vector<std::string> environment;  // "NAME=value" texts
  std::string cwd;
  TerminalSize size;
};

// Where a start failed, with the system's text.
struct PtyStartError {
  enum class Stage { Open, Spawn } stage;
  std::string text;
};

// Whether `path` is a regular file this process may execute.
bool is_executable_file(const std::string& path);

// The login shell of the user running the program, from the password database.
std::optional<std::string> login_shell();

// The environment this process was started with, as "NAME=value" texts.
std::vector<std::string> own_environment();

// Checks that `path` is a folder (following links); the error is the system's text.
Status check_folder(const std::string& path);

// One child on one pseudo-terminal. The master is non-blocking and closed on exec. Reads,
// writes and waits may run on different threads; close_master() only once none of them runs.
class Pty {
 public:
  enum class ReadStatus { Data, End, Woken };

  // Everything the child needs is prepared before the fork; after it the child makes only
  // async-signal-safe calls.
  static Result<Pty, PtyStartError> start(const PtyLaunch& launch);

  Pty(Pty&& other) noexcept;
  Pty& operator=(Pty&& other) = delete;
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  // Closes the master and the wake descriptor; the child is neither signalled nor reaped.
  ~Pty();

  int pid() const { return pid_; }

  Status resize(TerminalSize size) const;

  // Waits for output and appends up to `limit` bytes of it. End: every holder of the slave
  // has gone (a read of 0 or EIO) or the read failed; Woken: wake() was called.
  ReadStatus read(std::string& into, std::size_t limit) const;

  // Writes what the terminal takes at once; answers how many bytes that was.
  Result<std::size_t> write_some(std::string_view bytes) const;

  // Waits until the terminal takes input; false once wake() was called.
  bool wait_writable() const;

  // Ends every wait, now and later.
  void wake() const;

  // Sends `signal` to the child's process group; false when the group is gone.
  bool signal_group(int signal) const;
  bool group_exists() const;

  // Waits for the child to end and reaps it; answers its wait status.
  int wait_exit() const;

  void close_master();

 private:
  Pty(int master, int wake, int pid) : master_(master), wake_(wake), pid_(pid) {}

  int master_ = -1;
  int wake_ = -1;
  int pid_ = -1;
};

}  // namespace quorex::platform
