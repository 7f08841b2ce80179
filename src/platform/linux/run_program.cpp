#include "platform/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>

#include "core/io_error.h"
#include "core/write_all.h"
#include "platform/linux/unique_fd.h"

extern char** environ;

namespace quorex::platform {

namespace {

using Clock = std::chrono::steady_clock;

RunProgramError error_of(RunProgramError::Kind kind, int errno_value) { return {kind, io_error_text(errno_value)}; }

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Kills and reaps the child unless it was reaped already; a session leader takes its whole
// process group with it.
class Child {
 public:
  Child(pid_t pid, bool group) : pid_(pid), group_(group) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ <= 0) return;
    if (group_) ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_t pid() const { return pid_; }
  void reaped() { pid_ = -1; }

 private:
  pid_t pid_;
  bool group_;
};

int milliseconds_left(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

// Writes all of `input` to a pipe the child reads; a child that exits early gives EPIPE, and the
// SIGPIPE it raises is held and taken back instead of ending this process.
int write_input(int fd, const std::string& input) {
  sigset_t pipe_only, previous;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  const int error = write_all(fd, input);
  if (error == EPIPE) {
    const timespec none{0, 0};
    ::sigtimedwait(&pipe_only, nullptr, &none);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error == EPIPE ? 0 : error;
}

}  // namespace

Result<ProgramOutput, RunProgramError> run_program(const std::filesystem::path& program,
                                                   const std::vector<std::string>& args,
                                                   std::optional<std::chrono::milliseconds> limit) {
  RunOptions options;
  options.limit = limit;
  return run_program(program, args, options);
}

Result<ProgramOutput, RunProgramError> run_program(const std::filesystem::path& program,
                                                   const std::vector<std::string>& args, const RunOptions& options) {
  using Kind = RunProgramError::Kind;
  const auto& limit = options.limit;
  // The whole input must fit the pipe, so writing it before reading the outputs cannot block.
  constexpr std::size_t kMaxInput = 4096;
  if (options.input && options.input->size() > kMaxInput) return tl::unexpected(error_of(Kind::Io, E2BIG));
  int in_pipe[2] = {-1, -1};
  if (options.input && ::pipe2(in_pipe, O_CLOEXEC) != 0) return tl::unexpected(error_of(Kind::Io, errno));
  UniqueFd in_read(in_pipe[0]), in_write(in_pipe[1]);
  UniqueFd out_read, out_write, err_read, err_write;
  if (!options.discard_output) {
    int out_pipe[2];
    int err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return tl::unexpected(error_of(Kind::Io, errno));
    out_read = UniqueFd(out_pipe[0]);
    out_write = UniqueFd(out_pipe[1]);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return tl::unexpected(error_of(Kind::Io, errno));
    err_read = UniqueFd(err_pipe[0]);
    err_write = UniqueFd(err_pipe[1]);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input) {
    posix_spawn_file_actions_adddup2(&actions, in_read.get(), 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (options.discard_output) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (options.own_session) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  std::vector<char*> argv;
  std::string program_text = program.string();
  argv.push_back(program_text.data());
  std::vector<std::string> owned(args);
  for (auto& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);

  std::vector<std::string> owned_environment;
  std::vector<char*> envp;
  if (options.environment) {
    owned_environment = *options.environment;
    for (auto& entry : owned_environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }

  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program_text.c_str(), &actions, &attributes, argv.data(),
                                    options.environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return tl::unexpected(error_of(Kind::Spawn, spawned));
  Child child(pid, options.own_session);
  out_write.reset();
  err_write.reset();
  in_read.reset();
  if (options.input) {
    if (const int failed = write_input(in_write.get(), *options.input); failed != 0) {
      return tl::unexpected(error_of(Kind::Io, failed));
    }
    in_write.reset();
  }

  std::optional<Clock::time_point> deadline;
  if (limit) deadline = Clock::now() + *limit;
  ProgramOutput output;
  std::array<char, 16 * 1024> buffer;
  std::array<pollfd, 2> fds{pollfd{out_read ? out_read.get() : -1, POLLIN, 0},
                            pollfd{err_read ? err_read.get() : -1, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&output.out, &output.err};
  // A session leader is looked for every 10 ms while its outputs are drained; once it has
  // ended, its group goes with it, so nothing it started holds the outputs open.
  std::optional<int> ended;
  const auto look_for_end = [&]() -> Status {
    if (!options.own_session || ended) return {};
    int status = 0;
    const pid_t done = ::waitpid(child.pid(), &status, WNOHANG);
    if (done < 0 && errno != EINTR) return fail(io_error_text(errno));
    if (done == child.pid()) {
      child.reaped();
      ended = status;
      ::kill(-pid, SIGKILL);
    }
    return {};
  };
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (auto looked = look_for_end(); !looked) return tl::unexpected(RunProgramError{Kind::Wait, looked.error()});
    int wait_ms = milliseconds_left(deadline);
    if (options.own_session && !ended && (wait_ms < 0 || wait_ms > 10)) wait_ms = 10;
    const int ready = ::poll(fds.data(), fds.size(), wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(error_of(Kind::Io, errno));
    }
    if (ready == 0 && deadline && Clock::now() >= *deadline) return tl::unexpected(RunProgramError{Kind::TimedOut, {}});
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return tl::unexpected(error_of(Kind::Io, errno));
      }
      if (n == 0) {
        fds[i].fd = -1;
        continue;
      }
      if (output.out.size() + output.err.size() + static_cast<std::size_t>(n) > options.output_cap) {
        return tl::unexpected(RunProgramError{Kind::OutputTooLarge, {}});
      }
      sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
    }
  }

  if (ended) {
    output.exit_code = exit_code_of(*ended);
    if (WIFSIGNALED(*ended)) output.signal = WTERMSIG(*ended);
    return output;
  }
  // Both outputs are closed; the program may still be running.
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(child.pid(), &status, deadline ? WNOHANG : 0);
    if (done < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(error_of(Kind::Wait, errno));
    }
    if (done == child.pid()) {
      child.reaped();
      output.exit_code = exit_code_of(status);
      if (WIFSIGNALED(status)) output.signal = WTERMSIG(status);
      if (options.own_session) ::kill(-pid, SIGKILL);  // what it left running in its group
      return output;
    }
    if (Clock::now() >= *deadline) return tl::unexpected(RunProgramError{Kind::TimedOut, {}});
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace quorex::platform
