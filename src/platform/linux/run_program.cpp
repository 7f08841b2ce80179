/*
 * Runs a program without a shell and collects its exit code, signal and output. run_program does
 * it all in one call; WaitingProgram starts the program ahead of time, and one later feed()
 * streams a file through it. Both start it through spawn, which turns a failed exec into an error,
 * and then hand the pid to a Child, so an early return kills and reaps the program. Pipe ends sit
 * in UniqueFd, and when they close matters: a reader sees the end only after the last write end
 * has gone.
 */
#include "platform/run_program.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>
#include <utility>

#include "core/io_error.h"
#include "core/write_all.h"
#include "platform/linux/unique_fd.h"

extern char** environ;

namespace quorex::platform {

namespace {

using Clock = std::chrono::steady_clock;

RunProgramError error_of(RunProgramError::Kind kind, int errno_value) { return {kind, io_error_text(errno_value)}; }

// Follows the shell's convention: death by SIGKILL, signal 9, gives 137. A program can also exit
// with 137 itself, which is why callers store the signal separately.
int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Kills and reaps the child unless it was reaped already; it leads a session, so its whole
// process group goes with it.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  // A copy would kill and wait for the same pid a second time.
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    // After reaped() the pid is -1, and kill(-1) would signal every process this user may signal.
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    // Without the wait the killed child would remain as a zombie.
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_t pid() const { return pid_; }
  // To be called once waitpid has returned the pid: the system may give that number to a new
  // process, which the destructor must not hit.
  void reaped() { pid_ = -1; }

 private:
  pid_t pid_;
};

std::string kind_text(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file or folder";
}

// An O_PATH descriptor opens neither a pipe nor a device, so the look can neither block nor
// wake a device; what is missing or unreadable is left for the program to report.
std::optional<RunProgramError> check_inputs(const std::vector<std::filesystem::path>& inputs) {
  for (const auto& input : inputs) {
    // Links are followed, so the check is about what a link leads to, not the link itself.
    const int fd = ::open(input.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
      // The one open error refused here, as NotRegular; the others skip to the next input.
      if (errno == ELOOP) return RunProgramError{RunProgramError::Kind::NotRegular, input.string() + " is a link loop"};
      continue;
    }
    UniqueFd owned(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) continue;
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) continue;
    return RunProgramError{RunProgramError::Kind::NotRegular, input.string() + " is " + kind_text(info.st_mode)};
  }
  return std::nullopt;
}

// What the forked child needs, made before the fork: after it, the child of this many-threaded
// process calls only async-signal-safe functions.
struct ChildPlan {
  // All pointers are borrowed: the strings and arrays behind them must live until spawn returns.
  // The last two fields are set by spawn, so callers pass -1 and 0 for them.
  const char* program;
  char* const* argv;
  char* const* envp;
  int in_fd;   // -1: the null device
  int out_fd;  // -1: the null device, for both outputs
  int err_fd;
  int report_fd;  // the exec's failure is written here
  pid_t parent;
};

// dup2 clears close-on-exec on the new number, but does nothing when both numbers are equal; the
// flag is then cleared by hand, or the stream would vanish at the exec.
void put_at(int fd, int target) {
  if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
  } else {
    ::dup2(fd, target);
  }
}

[[noreturn]] void start_child(const ChildPlan& plan) {
  // The mask survives exec, so a signal blocked in the forking thread, such as SIGPIPE in feed(),
  // would stay blocked in the program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction fallback {};
  // Exec resets caught signals but keeps ignored ones, so an ignored SIGPIPE would otherwise pass
  // to the program.
  fallback.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &fallback, nullptr);
  ::setsid();
  // Dies with the thread that started it; the core may already have gone before this line.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != plan.parent) ::_exit(127);
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  put_at(plan.in_fd >= 0 ? plan.in_fd : null_fd, 0);
  put_at(plan.out_fd >= 0 ? plan.out_fd : null_fd, 1);
  put_at(plan.err_fd >= 0 ? plan.err_fd : null_fd, 2);
  // No descriptor of the core leaks into the program.
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execve(plan.program, plan.argv, plan.envp);
  // Reached only when execve failed. The report pipe is still open, because close_range above only
  // marked descriptors and the marks take effect at a successful exec.
  const int error = errno;
  [[maybe_unused]] auto written = ::write(plan.report_fd, &error, sizeof error);
  ::_exit(127);
}

// Forks and execs the plan; the exec's own error when it fails.
Result<pid_t, int> spawn(ChildPlan plan) {
  int report[2];
  // The pipe tells how the exec went: success closes the write end through close-on-exec and the
  // parent reads 0 bytes, while failure sends the errno, such as ENOENT for a missing program.
  if (::pipe2(report, O_CLOEXEC) != 0) return tl::unexpected(errno);
  UniqueFd report_read(report[0]), report_write(report[1]);
  plan.report_fd = report_write.get();
  // Taken before the fork: if the parent ended early, getppid in the child would already name the
  // process that adopted it.
  plan.parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return tl::unexpected(errno);
  if (pid == 0) start_child(plan);
  // This copy of the write end must go before the read, or the read would never see the end after
  // a successful exec.
  report_write.reset();
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report_read.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  // A whole int means the exec failed and the child is exiting. It is reaped here because no Child
  // owns it yet.
  if (got == static_cast<ssize_t>(sizeof error)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return tl::unexpected(error);
  }
  return pid;
}

// Gives a timeout for poll: -1 waits without end, 0 means the deadline has passed. Five minutes
// left still give 60000, so a poll that returns 0 does not prove the deadline; callers must ask
// the clock.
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
  // The blocked SIGPIPE is pending on this thread, and a zero timeout takes it without waiting.
  // Restoring the mask first would deliver it.
  if (error == EPIPE) {
    const timespec none{0, 0};
    ::sigtimedwait(&pipe_only, nullptr, &none);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // A program may end without reading its input, so EPIPE is no failure; its exit code tells the
  // rest.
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
  // 4096 bytes pass; one more is refused with E2BIG before anything is started.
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

  // Comes before the spawn, so a refused input starts no program.
  if (auto refused = check_inputs(options.inputs)) return tl::unexpected(std::move(*refused));

  std::vector<char*> argv;
  std::string program_text = program.string();
  argv.push_back(program_text.data());
  // execve wants mutable char pointers, so the arguments are copied. `owned` must not change after
  // the loop below, as argv points into its strings.
  std::vector<std::string> owned(args);
  for (auto& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);

  std::vector<std::string> owned_environment;
  std::vector<char*> envp;
  // A list that is present but empty gives the program an empty environment; with no list it gets
  // this process's own.
  if (options.environment) {
    owned_environment = *options.environment;
    for (auto& entry : owned_environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }

  const ChildPlan plan{program_text.c_str(),
                       argv.data(),
                       options.environment ? envp.data() : environ,
                       options.input ? in_read.get() : -1,
                       options.discard_output ? -1 : out_write.get(),
                       options.discard_output ? -1 : err_write.get(),
                       -1,
                       0};
  auto spawned = spawn(plan);
  if (!spawned) return tl::unexpected(error_of(Kind::Spawn, spawned.error()));
  const pid_t pid = *spawned;
  Child child(pid);
  // The child has its own copies now. Keeping the write ends here would hide the end of the
  // outputs, and keeping `in_read` would hide from write_input that the reader has gone.
  out_write.reset();
  err_write.reset();
  in_read.reset();
  if (options.input) {
    if (const int failed = write_input(in_write.get(), *options.input); failed != 0) {
      return tl::unexpected(error_of(Kind::Io, failed));
    }
    // Closing the write end is what gives the program the end of its input.
    in_write.reset();
  }

  std::optional<Clock::time_point> deadline;
  // The limit counts from here, after the start and the input.
  if (limit) deadline = Clock::now() + *limit;
  // The leader's end wakes the waits below; where the system gives no descriptor for it, the
  // leader is looked for every 10 ms.
  const UniqueFd exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  const int look_ms = exit_fd ? -1 : 10;
  ProgramOutput output;
  std::array<char, 16 * 1024> buffer;
  // poll skips entries with a negative descriptor, so a discarded output or a finished stream is
  // simply -1. The third entry serves only to wake the poll; its result is not looked at.
  std::array<pollfd, 3> fds{pollfd{out_read ? out_read.get() : -1, POLLIN, 0},
                            pollfd{err_read ? err_read.get() : -1, POLLIN, 0},
                            pollfd{exit_fd ? exit_fd.get() : -1, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&output.out, &output.err};
  // Once the leader has ended, its group goes with it, so nothing it started holds the outputs open.
  std::optional<int> ended;
  // Looks without blocking and keeps the status in `ended`. A pass that finds the program still
  // running also returns success, so callers must test `ended`.
  const auto look_for_end = [&]() -> Status {
    if (ended) return {};
    int status = 0;
    const pid_t done = ::waitpid(child.pid(), &status, WNOHANG);
    if (done < 0 && errno != EINTR) return fail(io_error_text(errno));
    if (done == child.pid()) {
      child.reaped();
      ended = status;
      // The descriptor of an ended process stays readable, so poll would return at once on each
      // pass from here on.
      fds[2].fd = -1;
      ::kill(-pid, SIGKILL);
    }
    return {};
  };
  // Runs until both outputs reach their end, not until the program does, so bytes left in the
  // pipes after its exit are still read.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (auto looked = look_for_end(); !looked) return tl::unexpected(RunProgramError{Kind::Wait, looked.error()});
    int wait_ms = milliseconds_left(deadline);
    // Without an exit descriptor the wait is cut to 10 ms, also when there is no deadline and it
    // would last forever. Once the end is known, there is nothing left to look for.
    if (!ended && look_ms > 0 && (wait_ms < 0 || wait_ms > look_ms)) wait_ms = look_ms;
    const int ready = ::poll(fds.data(), fds.size(), wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(error_of(Kind::Io, errno));
    }
    // The clock is asked as well, since poll also returns 0 after a 10 ms look or the 60 second
    // cap.
    if (ready == 0 && deadline && Clock::now() >= *deadline) return tl::unexpected(RunProgramError{Kind::TimedOut, {}});
    for (std::size_t i = 0; i < sinks.size(); ++i) {
      // A hang-up sets revents too; the read then gives what is left or 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return tl::unexpected(error_of(Kind::Io, errno));
      }
      if (n == 0) {
        // Only takes the stream out of the poll; the UniqueFd still owns the descriptor and closes
        // it.
        fds[i].fd = -1;
        continue;
      }
      // Both outputs share the cap, tested before the append: with a cap of 100 and 90 bytes held,
      // 10 more fit and 11 are refused.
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
    // Without a deadline this call blocks until the program ends, so the lines after the pid check
    // run only with a deadline set, and reading `*deadline` there is valid.
    const pid_t done = ::waitpid(child.pid(), &status, deadline ? WNOHANG : 0);
    if (done < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(error_of(Kind::Wait, errno));
    }
    if (done == child.pid()) {
      child.reaped();
      output.exit_code = exit_code_of(status);
      if (WIFSIGNALED(status)) output.signal = WTERMSIG(status);
      ::kill(-pid, SIGKILL);  // what it left running in its group
      return output;
    }
    if (Clock::now() >= *deadline) return tl::unexpected(RunProgramError{Kind::TimedOut, {}});
    if (exit_fd) {
      pollfd end{exit_fd.get(), POLLIN, 0};
      // Whether the wait ended by exit, timeout or signal, the next pass settles it with waitpid
      // and the clock.
      if (::poll(&end, 1, milliseconds_left(deadline)) < 0 && errno != EINTR) return tl::unexpected(error_of(Kind::Io, errno));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

Result<WaitingProgram, RunProgramError> WaitingProgram::start(const std::filesystem::path& program,
                                                             const std::vector<std::string>& args) {
  using Kind = RunProgramError::Kind;
  int in_pipe[2];
  int out_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) return tl::unexpected(error_of(Kind::Io, errno));
  UniqueFd in_read(in_pipe[0]), in_write(in_pipe[1]);
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return tl::unexpected(error_of(Kind::Io, errno));
  UniqueFd out_read(out_pipe[0]), out_write(out_pipe[1]);

  std::string program_text = program.string();
  std::vector<std::string> owned(args);
  std::vector<char*> argv{program_text.data()};
  for (auto& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The first -1 sends the error output to the null device, so feed() collects standard output
  // only. start_child ties the program to the calling thread: when that thread ends, the waiting
  // program is killed.
  auto spawned = spawn(ChildPlan{program_text.c_str(), argv.data(), environ, in_read.get(), out_write.get(), -1, -1, 0});
  if (!spawned) return tl::unexpected(error_of(Kind::Spawn, spawned.error()));
  // Both ends of this side never block: feed() waits on them with poll.
  ::fcntl(in_write.get(), F_SETFL, O_NONBLOCK);
  ::fcntl(out_read.get(), F_SETFL, O_NONBLOCK);
  // The descriptors are released only after the last step that can fail. The child's ends close on
  // return, so this side can notice when the program closes its own.
  return WaitingProgram(*spawned, in_write.release(), out_read.release());
}

WaitingProgram::WaitingProgram(WaitingProgram&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_(std::exchange(other.input_, -1)),
      output_(std::exchange(other.output_, -1)) {}

WaitingProgram& WaitingProgram::operator=(WaitingProgram&& other) noexcept {
  if (this != &other) {
    // The program held so far is killed and reaped first, or its pid and pipes would be lost. The
    // self-check keeps an object from ending its own program.
    end();
    pid_ = std::exchange(other.pid_, -1);
    input_ = std::exchange(other.input_, -1);
    output_ = std::exchange(other.output_, -1);
  }
  return *this;
}

WaitingProgram::~WaitingProgram() { end(); }

// Leaves -1 in each field, so a second call does nothing. The unnamed Child is destroyed at the
// end of its statement, and that is what kills and reaps the program.
void WaitingProgram::end() {
  if (input_ >= 0) ::close(std::exchange(input_, -1));
  if (output_ >= 0) ::close(std::exchange(output_, -1));
  if (pid_ > 0) Child{std::exchange(pid_, -1)};
}

// More than a query: a program found to have ended is reaped, the rest of its group killed and the
// pipes closed, so a later feed() fails at once with ESRCH.
bool WaitingProgram::waiting() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    ::kill(-pid_, SIGKILL);
    // Cleared before end(), whose Child would otherwise signal and wait for a pid already reaped.
    pid_ = -1;
    end();
    return false;
  }
  return true;
}

Result<ProgramOutput, RunProgramError> WaitingProgram::feed(const std::filesystem::path& input,
                                                            std::chrono::milliseconds limit, std::size_t output_cap) {
  using Kind = RunProgramError::Kind;
  if (pid_ <= 0) return tl::unexpected(error_of(Kind::Spawn, ESRCH));
  // Pid and pipes move into locals, so the object is spent whatever the outcome, and each return
  // below cleans up through their destructors.
  Child child(std::exchange(pid_, -1));
  UniqueFd to_program(std::exchange(input_, -1));
  UniqueFd from_program(std::exchange(output_, -1));
  // A pipe or a device would hold this thread to the limit; O_NONBLOCK keeps the open itself
  // from waiting on one.
  UniqueFd file(::open(input.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file) return tl::unexpected(error_of(Kind::Io, errno));
  struct stat info {};
  // Asks about the open descriptor, not the path, so what is checked is what gets read.
  if (::fstat(file.get(), &info) != 0) return tl::unexpected(error_of(Kind::Io, errno));
  if (!S_ISREG(info.st_mode)) {
    return tl::unexpected(RunProgramError{Kind::NotRegular, input.string() + " is " + kind_text(info.st_mode)});
  }

  // A program that stops reading early gives EPIPE; the SIGPIPE it raises is held and taken back.
  sigset_t pipe_only, previous;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  // A destructor does this so that each return path restores the mask. Pending SIGPIPEs are taken
  // first, because unblocking would deliver them.
  struct RestoreSignals {
    sigset_t pipe_only, previous;
    ~RestoreSignals() {
      const timespec none{0, 0};
      while (::sigtimedwait(&pipe_only, nullptr, &none) > 0) {
      }
      ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
  } restore{pipe_only, previous};

  // The limit counts from the feed; time spent waiting since start() does not matter.
  const auto deadline = Clock::now() + limit;
  const UniqueFd exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, child.pid(), 0)));
  ProgramOutput output;
  std::array<char, 64 * 1024> chunk;
  std::size_t chunk_size = 0;
  std::size_t chunk_sent = 0;
  // Sending and reading take turns. If the whole file went first, a program stuck on a full output
  // pipe would stop reading, and both sides would wait for each other.
  while (from_program) {
    std::array<pollfd, 2> fds{pollfd{to_program ? to_program.get() : -1, POLLOUT, 0},
                              pollfd{from_program.get(), POLLIN, 0}};
    int wait_ms = milliseconds_left(deadline);
    if (!exit_fd && wait_ms > 10) wait_ms = 10;
    const int ready = ::poll(fds.data(), fds.size(), wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(error_of(Kind::Io, errno));
    }
    if (ready == 0 && Clock::now() >= deadline) return tl::unexpected(RunProgramError{Kind::TimedOut, {}});
    if (to_program && fds[0].revents != 0) {
      // The next piece is read only when the last has gone out in full. If a write takes 4096 of
      // 65536 bytes, the next one goes on from offset 4096.
      if (chunk_sent == chunk_size) {
        const ssize_t n = ::read(file.get(), chunk.data(), chunk.size());
        if (n < 0 && errno != EINTR) return tl::unexpected(error_of(Kind::Io, errno));
        // An interrupted read counts as an empty piece, so nothing is sent and the next pass reads
        // again.
        chunk_size = n > 0 ? static_cast<std::size_t>(n) : 0;
        chunk_sent = 0;
        // The end of the file closes the pipe, which is how the program learns that its input is
        // complete.
        if (n == 0) to_program.reset();
      }
      if (to_program && chunk_sent < chunk_size) {
        const ssize_t n = ::write(to_program.get(), chunk.data() + chunk_sent, chunk_size - chunk_sent);
        if (n > 0) {
          chunk_sent += static_cast<std::size_t>(n);
        } else if (errno == EPIPE) {
          to_program.reset();  // it has read what it needs
        } else if (errno != EAGAIN && errno != EINTR) {
          return tl::unexpected(error_of(Kind::Io, errno));
        }
      }
    }
    if (fds[1].revents != 0) {
      std::array<char, 16 * 1024> buffer;
      const ssize_t n = ::read(from_program.get(), buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return tl::unexpected(error_of(Kind::Io, errno));
      }
      if (n == 0) {
        from_program.reset();
        continue;
      }
      // The cap is tested before the append, so the output held never exceeds it.
      if (output.out.size() + static_cast<std::size_t>(n) > output_cap) {
        return tl::unexpected(RunProgramError{Kind::OutputTooLarge, {}});
      }
      output.out.append(buffer.data(), static_cast<std::size_t>(n));
    }
  }
  // A program may close its output before taking all its input; closing the pipe lets it see the
  // end instead of waiting for more.
  to_program.reset();
  // Its output is closed; it may still be running.
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(child.pid(), &status, WNOHANG);
    if (done < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(error_of(Kind::Wait, errno));
    }
    if (done == child.pid()) {
      // Kept aside because reaped() sets the pid to -1, which negated would address process 1.
      const pid_t group = child.pid();
      child.reaped();
      ::kill(-group, SIGKILL);  // what it left running in its group
      output.exit_code = exit_code_of(status);
      if (WIFSIGNALED(status)) output.signal = WTERMSIG(status);
      return output;
    }
    if (Clock::now() >= deadline) return tl::unexpected(RunProgramError{Kind::TimedOut, {}});
    if (exit_fd) {
      pollfd end{exit_fd.get(), POLLIN, 0};
      if (::poll(&end, 1, milliseconds_left(deadline)) < 0 && errno != EINTR) return tl::unexpected(error_of(Kind::Io, errno));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

}  // namespace quorex::platform
