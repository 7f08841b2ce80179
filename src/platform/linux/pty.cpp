/*
 * Runs a program on a new pseudo-terminal and gives the parent the master end. Pty::start prepares
 * everything, forks, and lets the child make the slave its controlling terminal before
 * become_program execs. The master does not block, so read and wait_writable sleep in poll, and
 * wake() ends either wait through an eventfd. The child leads its own session, so its pid also
 * names the process group that signal_group and group_exists address.
 */
#include "platform/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/io_error.h"
#include "core/write_all.h"
#include "platform/linux/unique_fd.h"

extern char** environ;

namespace quorex::platform {

namespace {

// The result is dropped because the child is about to exit and has nowhere else to report.
void write_text(int fd, const char* text) { (void)write_all(fd, text); }

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void become_program(const char* program, char* const* argv, char* const* envp, const char* cwd) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // Ignored signals and the signal mask survive exec, so both are reset. The call fails for
  // SIGKILL and SIGSTOP, which cannot be changed anyway.
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // The program inherits none of our sockets, databases or watches.
  ::close_range(3, ~0U, 0);
  if (::chdir(cwd) != 0) {
    // Stream 2 is the slave by now, so the message shows up in the terminal itself.
    write_text(2, "Cannot enter the working folder\r\n");
    ::_exit(127);
  }
  ::execve(program, argv, envp);
  write_text(2, "Cannot start the shell\r\n");
  ::_exit(127);
}

// The pointers lead into the strings' own buffers: `texts` must stay alive and unchanged while
// they are used. The closing null is what execve needs to find the end.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// The error number comes in by value, so the close cannot overwrite it. `wake` is a plain int and
// needs closing by hand, unlike the UniqueFd ends.
Result<Pty, PtyStartError> open_failure(int wake, int error) {
  ::close(wake);
  return tl::unexpected(PtyStartError{PtyStartError::Stage::Open, io_error_text(error)});
}

}  // namespace

bool is_executable_file(const std::string& path) {
  struct stat info {};
  // Folders can pass X_OK as well, so the file type is checked first.
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> login_shell() {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // A user without an entry gives a return of 0 with `found` null, so both are tested. The strings
  // lie in `buffer` and are copied before it goes.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_shell == nullptr || found->pw_shell[0] == '\0') {
    return std::nullopt;
  }
  return std::string(found->pw_shell);
}

std::vector<std::string> own_environment() {
  std::vector<std::string> out;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) out.emplace_back(*entry);
  return out;
}

Status check_folder(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail(io_error_text(errno));
  if (!S_ISDIR(info.st_mode)) return fail(io_error_text(ENOTDIR));
  return {};
}

Result<Pty, PtyStartError> Pty::start(const PtyLaunch& launch) {
  using Stage = PtyStartError::Stage;
  // Copies and pointer arrays are made before the fork, because the child may not allocate memory.
  std::string program = launch.program;
  std::string cwd = launch.cwd;
  std::vector<std::string> arguments = launch.arguments;
  std::vector<std::string> environment = launch.environment;
  std::vector<char*> argv = pointers_to(arguments);
  std::vector<char*> envp = pointers_to(environment);

  int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) return tl::unexpected(PtyStartError{Stage::Open, io_error_text(errno)});

  struct winsize size {};
  size.ws_col = launch.size.cols;
  size.ws_row = launch.size.rows;
  // Both ends are opened close-on-exec, so a program another thread starts meanwhile
  // inherits neither; the child gives the slave to its standard streams with dup2.
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master) return open_failure(wake, errno);
  char slave_name[128];
  if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0 ||
      ::ptsname_r(master.get(), slave_name, sizeof slave_name) != 0) {
    return open_failure(wake, errno);
  }
  UniqueFd slave(::open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave) return open_failure(wake, errno);
  // Set before the fork, so the program finds the right size from its first look.
  if (::ioctl(slave.get(), TIOCSWINSZ, &size) != 0) return open_failure(wake, errno);
  ::fcntl(master.get(), F_SETFL, ::fcntl(master.get(), F_GETFL) | O_NONBLOCK);

  pid_t pid = ::fork();
  if (pid < 0) return open_failure(wake, errno);
  if (pid == 0) {
    // Only a session leader can take a controlling terminal, so setsid comes first.
    if (::setsid() < 0 || ::ioctl(slave.get(), TIOCSCTTY, 0) != 0) ::_exit(127);
    for (int stream = 0; stream <= 2; ++stream) {
      // dup2 onto itself would keep the close-on-exec flag.
      const int done = slave.get() == stream ? ::fcntl(stream, F_SETFD, 0) : ::dup2(slave.get(), stream);
      if (done < 0) ::_exit(127);
    }
    become_program(program.c_str(), argv.data(), envp.data(), cwd.c_str());
  }
  // The parent's slave end closes on return; held open, it would keep read from seeing the end
  // once the program has gone.
  return Pty(master.release(), wake, pid);
}

Pty::Pty(Pty&& other) noexcept
    : master_(std::exchange(other.master_, -1)), wake_(std::exchange(other.wake_, -1)), pid_(std::exchange(other.pid_, -1)) {}

// Neither signals nor reaps the program; signal_group and wait_exit do that.
Pty::~Pty() {
  close_master();
  if (wake_ >= 0) ::close(std::exchange(wake_, -1));
}

Status Pty::resize(TerminalSize size) const {
  struct winsize value {};
  value.ws_col = size.cols;
  value.ws_row = size.rows;
  if (master_ < 0) return fail(io_error_text(EBADF));
  if (::ioctl(master_, TIOCSWINSZ, &value) != 0) return fail(io_error_text(errno));
  return {};
}

// `limit` must be above zero: a read of no bytes returns 0 and would pass for the end.
Pty::ReadStatus Pty::read(std::string& into, std::size_t limit) const {
  pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
  for (;;) {
    int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return ReadStatus::End;
    }
    // A wake goes before data, which then stays unread. The counter is not reset here, so later
    // reads return Woken too.
    if (fds[1].revents != 0) return ReadStatus::Woken;
    if (fds[0].revents == 0) continue;
    std::size_t old = into.size();
    // Grown for the read, then cut to what came: 10 bytes held, a limit of 4096 and 5 read leave
    // 15.
    into.resize(old + limit);
    ssize_t n = ::read(master_, into.data() + old, limit);
    if (n > 0) {
      into.resize(old + static_cast<std::size_t>(n));
      return ReadStatus::Data;
    }
    into.resize(old);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    return ReadStatus::End;  // 0, or EIO once every holder of the slave has gone
  }
}

Result<std::size_t> Pty::write_some(std::string_view bytes) const {
  for (;;) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    // Zero means the terminal takes no more for now; wait_writable tells when to try again.
    if (errno == EAGAIN) return 0;
    return fail(io_error_text(errno));
  }
}

bool Pty::wait_writable() const {
  pollfd fds[2] = {{master_, POLLOUT, 0}, {wake_, POLLIN, 0}};
  for (;;) {
    int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[1].revents != 0) return false;
    // A hang-up or error counts as writable too, and the next write then reports it.
    if (fds[0].revents != 0) return true;
  }
}

void Pty::wake() const {
  // An eventfd takes writes of eight bytes, hence the 64-bit type.
  std::uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
}

// A moved-from object holds -1, which negated would address process 1.
bool Pty::signal_group(int signal) const { return pid_ > 0 && ::kill(-pid_, signal) == 0; }

// Signal 0 only probes; EPERM means that the group exists but may not be signalled.
bool Pty::group_exists() const { return pid_ > 0 && (::kill(-pid_, 0) == 0 || errno == EPERM); }

// Gives the raw wait status, to be taken apart with WIFEXITED and its kin, or -1 on failure.
int Pty::wait_exit() const {
  int status = 0;
  for (;;) {
    if (::waitpid(pid_, &status, 0) == pid_) return status;
    if (errno != EINTR) return -1;
  }
}

// Can be called again, as the field is -1 after the first close; resize then fails with EBADF.
void Pty::close_master() {
  if (master_ >= 0) ::close(std::exchange(master_, -1));
}

}  // namespace quorex::platform
