/*
 * Lets one process per home folder own a Unix socket, while later starts pass it their arguments
 * and exit the race. A start takes a file lock, tries to connect, and either hands over its
 * arguments and folder or clears a stale socket and listens itself. The owner then runs a thread
 * that accepts peers of the same user, reads one length-prefixed JSON message from each,
 * acknowledges it and calls the handler. Destroying the owner wakes that thread through a pipe,
 * joins it and removes the socket file if it is still its own.
 */
#include "shell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/io_error.h"
#include "core/write_all.h"

namespace quorex::shell {

namespace {

// Checked before the text is allocated, so a bad length cannot claim up to 4 GiB. Exactly 1048576
// bytes is still accepted.
constexpr std::uint32_t kMaxMessage = 1024 * 1024;
// Peers are served one after another, so this limits how long a silent one holds up the rest. It
// applies to each blocking receive or send, not to the whole exchange.
constexpr int kServeTimeoutSeconds = 2;
constexpr int kHandOverTimeoutSeconds = 5;

// Sole owner of a descriptor, with -1 for none. Moving or release() leaves -1 behind, so the
// descriptor is closed once.
struct Fd {
  int value = -1;
  Fd() = default;
  explicit Fd(int fd) : value(fd) {}
  Fd(Fd&& other) noexcept : value(std::exchange(other.value, -1)) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (value >= 0) ::close(value);
  }
  int release() { return std::exchange(value, -1); }
};

std::string failed(const std::string& what, int error) { return "Failed to " + what + ": " + io_error_text(error); }

// A folder only we can enter: created 0700, or, when there, a real folder of ours.
Status ensure_private_folder(const std::filesystem::path& folder) {
  // An existing entry is no error yet; the checks below decide whether it may be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(failed("create " + folder.string(), errno));
  struct stat info {};
  // lstat does not follow links, so a symbolic link placed here fails the folder test even if it
  // points to a folder.
  if (::lstat(folder.c_str(), &info) != 0) return fail(failed("inspect " + folder.string(), errno));
  if (!S_ISDIR(info.st_mode)) return fail("Refusing to use " + folder.string() + ": it is not a folder");
  if (info.st_uid != ::getuid()) return fail("Refusing to use " + folder.string() + ": it belongs to another user");
  // Any group or other bit counts: 0755 & 077 is 055, so that folder is narrowed to 0700.
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return fail(failed("make " + folder.string() + " private", errno));
  }
  return {};
}

// Prefers a folder under XDG_RUNTIME_DIR and falls back to one in /tmp named after the user id. An
// unset or relative variable falls back silently, an absolute one that is not a usable folder with
// a warning. If the subfolder itself is refused, the error is returned and /tmp is not tried.
Result<std::filesystem::path> runtime_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    struct stat info {};
    const bool present = ::stat(runtime, &info) == 0;
    if (present && S_ISDIR(info.st_mode)) {
      std::filesystem::path folder = std::filesystem::path(runtime) / "quorex";
      QX_TRY_VOID(ensure_private_folder(folder));
      return folder;
    }
    // A runtime folder that is not there counts as none.
    const int error = present ? ENOTDIR : errno;
    std::fprintf(stderr, "quorex: warning: XDG_RUNTIME_DIR %s cannot be used (%s); using /tmp instead\n", runtime,
                 io_error_text(error).c_str());
  }
  std::filesystem::path folder = "/tmp/quorex-" + std::to_string(::getuid());
  QX_TRY_VOID(ensure_private_folder(folder));
  return folder;
}

// Starts find each other only if they compute the same name, so the path is made absolute and
// normalized first: /home/u/./q and /home/u/q give the same hash. Links are not resolved. 16 hash
// bytes become 32 hex digits plus a terminating null, hence 33. The fixed length also keeps a long
// home path from overflowing the socket address.
std::string home_hash(const std::filesystem::path& home) {
  if (sodium_init() < 0) std::abort();
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(home, ec);
  const std::string text = (ec ? home : absolute).lexically_normal().string();
  std::array<unsigned char, 16> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     nullptr, 0);
  std::array<char, 33> hex{};
  sodium_bin2hex(hex.data(), hex.size(), hash.data(), hash.size());
  return hex.data();
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The terminating null must fit too, so with the 108 bytes Linux gives sun_path the longest path
  // is 107.
  if (text.size() >= sizeof(address.sun_path)) return fail("The socket path " + text + " is too long");
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

void set_timeouts(int fd, int seconds) {
  timeval timeout{seconds, 0};
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// 0, or the errno of the failure (EPIPE for an early end of the stream).
int receive_all(int fd, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::recv(fd, data, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // The peer closed before sending everything that was expected.
    if (got == 0) return EPIPE;
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return 0;
}

// A message: its length as 4 little-endian bytes, then that many bytes of JSON.
int send_message(int fd, const std::string& text) {
  // A text of 300 bytes (0x012c) is announced as 2c 01 00 00.
  const auto size = static_cast<std::uint32_t>(text.size());
  const char header[4] = {static_cast<char>(size & 0xff), static_cast<char>((size >> 8) & 0xff),
                          static_cast<char>((size >> 16) & 0xff), static_cast<char>((size >> 24) & 0xff)};
  if (int error = send_all(fd, {header, sizeof header}); error != 0) return error;
  return send_all(fd, text);
}

Result<nlohmann::json> receive_message(int fd) {
  unsigned char header[4];
  if (int error = receive_all(fd, reinterpret_cast<char*>(header), sizeof header); error != 0) {
    return fail(io_error_text(error));
  }
  // The top byte is widened to unsigned first, because shifting 128 or more left by 24 does not
  // fit in an int.
  const std::uint32_t size = header[0] | (header[1] << 8) | (header[2] << 16) | (std::uint32_t(header[3]) << 24);
  if (size > kMaxMessage) return fail("the message is too long");
  std::string text(size, '\0');
  if (int error = receive_all(fd, text.data(), text.size()); error != 0) return fail(io_error_text(error));
  // Exceptions are turned off, so bad JSON comes back as a discarded value. An empty message ends
  // up here too.
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return fail("the message is not JSON");
  return value;
}

// Hands our arguments to the instance on the other end of `fd` and waits for its answer.
Status hand_over(int fd, const std::vector<std::string>& args) {
  std::error_code ec;
  // If the current folder cannot be read, the path is empty and an empty cwd is sent.
  const std::string cwd = std::filesystem::current_path(ec).string();
  const nlohmann::json message{{"args", args}, {"cwd", cwd}};
  // Arguments need not be valid UTF-8. Bad bytes are replaced, where the default handling would
  // throw.
  const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  set_timeouts(fd, kHandOverTimeoutSeconds);
  if (int error = send_message(fd, text); error != 0) {
    return fail("Failed to hand over to the running instance: " + io_error_text(error));
  }
  // Sending alone proves little, since the kernel can queue the bytes before the other side
  // accepts. Only the answer shows that the message was read and understood.
  auto ack = receive_message(fd);
  if (!ack) return fail("Failed to hand over to the running instance: " + ack.error());
  if (!ack->is_object() || ack->value("ok", false) != true) {
    return fail("Failed to hand over to the running instance: it did not acknowledge");
  }
  return {};
}

// The kernel supplies the peer's user id, so the peer cannot claim another. A failed lookup counts
// as a different user.
bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

}  // namespace

Result<std::filesystem::path> SingleInstance::socket_path(const std::filesystem::path& home) {
  auto folder = QX_TRY(runtime_folder());
  return folder / ("instance-" + home_hash(home) + ".sock");
}

// Returns an empty Acquired when a running instance took the arguments, and one holding a new
// SingleInstance when this process is now the owner. If a running instance is reached but does not
// acknowledge, that is an error, and its socket is left alone.
Result<SingleInstance::Acquired> SingleInstance::acquire(const std::filesystem::path& home,
                                                         std::vector<std::string> args, Handler on_second_instance) {
  const auto path = QX_TRY(socket_path(home));
  const auto address = QX_TRY(socket_address(path));

  // Two starts at once would both see a stale socket and remove each other's; the lock
  // makes the look-and-bind one step.
  auto lock_path = path;
  lock_path.replace_extension(".lock");
  // The lock lasts until this function returns, so the next start finds a socket that is already
  // listening. The lock file itself stays behind.
  Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.value < 0) return fail(failed("open " + lock_path.string(), errno));
  while (::flock(lock.value, LOCK_EX) != 0) {
    if (errno != EINTR) return fail(failed("lock " + lock_path.string(), errno));
  }

  Fd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (client.value < 0) return fail(failed("create a socket", errno));
  if (::connect(client.value, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    QX_TRY_VOID(hand_over(client.value, args));
    return Acquired();
  }
  // Refused means that the file exists but nobody listens on it. It has to go, because bind fails
  // on an existing path. ENOENT means there is nothing to remove, and other errors are reported
  // without touching the file.
  if (errno == ECONNREFUSED) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(failed("remove the stale " + path.string(), errno));
  } else if (errno != ENOENT) {
    return fail(failed("connect to " + path.string(), errno));
  }

  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.value < 0) return fail(failed("create a socket", errno));
  if (::bind(listener.value, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return fail(failed("bind " + path.string(), errno));
  }
  if (::listen(listener.value, 16) != 0) return fail(failed("listen on " + path.string(), errno));
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) != 0) return fail(failed("create a pipe", errno));
  // Ownership of the listener passes to the new object, whose destructor closes it along with both
  // pipe ends.
  return Acquired(new SingleInstance(path, listener.release(), stop[0], stop[1], std::move(on_second_instance)));
}

SingleInstance::SingleInstance(std::filesystem::path path, int listen_fd, int stop_read, int stop_write,
                               Handler handler)
    : path_(std::move(path)),
      listen_fd_(listen_fd),
      stop_read_(stop_read),
      stop_write_(stop_write),
      handler_(std::move(handler)) {
  // Remembered so that the destructor can tell this socket file from a later one at the same path.
  struct stat info {};
  if (::stat(path_.c_str(), &info) == 0) inode_ = info.st_ino;
  // Started last, because serve() uses the descriptors and the handler at once.
  thread_ = std::thread([this] { serve(); });
}

// The byte makes the stop pipe readable, which ends the poll in serve(). The join also waits for a
// handler still running, so the object must not be destroyed from inside its own handler. The
// descriptors are closed only after the thread has stopped using them.
SingleInstance::~SingleInstance() {
  const char byte = 0;
  (void)!::write(stop_write_, &byte, 1);
  thread_.join();
  // Another process may have replaced a socket file it found stale; leave that one be.
  struct stat info {};
  if (::stat(path_.c_str(), &info) == 0 && info.st_ino == inode_) ::unlink(path_.c_str());
  ::close(listen_fd_);
  ::close(stop_read_);
  ::close(stop_write_);
}

void SingleInstance::serve() {
  while (true) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_read_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // The stop pipe is checked before accepting, so a shutdown wins over connections still
    // waiting.
    if (ready < 0 || (fds[1].revents != 0) || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
    Fd peer(::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
    // A failed accept or a peer of another user is dropped without an answer, and the loop goes
    // on.
    if (peer.value < 0 || !same_user(peer.value)) continue;
    set_timeouts(peer.value, kServeTimeoutSeconds);
    auto message = receive_message(peer.value);
    if (!message || !message->is_object()) continue;
    std::vector<std::string> args;
    std::string cwd;
    try {
      // A missing key or a wrong type throws, and that peer is closed without an acknowledgement.
      args = message->at("args").get<std::vector<std::string>>();
      cwd = message->at("cwd").get<std::string>();
    } catch (const nlohmann::json::exception&) {
      continue;
    }
    // Acknowledged before the handler runs, so the other start need not wait for its work. If the
    // answer cannot be sent, the handler is skipped, since the other side will report a failed
    // hand-over.
    if (send_message(peer.value, R"({"ok":true})") != 0) continue;
    if (!handler_) continue;
    try {
      // Runs on the listening thread: the next peer is not accepted until it returns.
      handler_(std::move(args), std::move(cwd));
    } catch (...) {
      // The handler's failure must not end the listening.
    }
  }
}

}  // namespace quorex::shell
