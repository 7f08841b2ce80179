/*
 * Reads the kernel's mount table, reduces it to the volumes a user cares about, measures their
 * space and reports changes. Text flows from read_from_start through parse_mount_table, which
 * hands each line to parse_mount_line; user_volumes then filters the entries. MountTableWatcher
 * runs the same reading and parsing on its own thread, blocked in poll until the table changes or
 * the destructor wakes it.
 */
#include "platform/mount_table.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <exception>
#include <system_error>
#include <thread>

#include "core/io_error.h"
#include "platform/linux/unique_fd.h"

namespace quorex::platform {

namespace {

constexpr const char* kMountInfo = "/proc/self/mountinfo";

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    // Runs of spaces yield no empty fields, so the indexes used by the parser count only real
    // fields.
    if (end > start) fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// The kernel writes space, tab, newline and backslash as a backslash and three octal digits.
std::string decode_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "\040" gives 0*64 + 4*8 + 0 = 32, a space. A sequence above 255, such as "\777" (511), or an
    // incomplete one is copied literally.
    if (text[i] == '\\' && i + 3 < text.size() && is_octal(text[i + 1]) && is_octal(text[i + 2]) &&
        is_octal(text[i + 3])) {
      const int value = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
      if (value <= 0xFF) {
        out += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The whole text must be a number that fits: "12x", "-1" and an empty text fail. On failure `out`
// may already have been written, so use it only after true.
bool parse_u64(std::string_view text, std::uint64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool is_device(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::uint64_t part = 0;
  return parse_u64(text.substr(0, colon), part) && parse_u64(text.substr(colon + 1), part);
}

// Whether `path` is `folder` or lies below it, compared by whole components.
bool is_within(std::string_view path, std::string_view folder) {
  // The root needs its own case: in "/home" the character after the prefix "/" is 'h', so the
  // component test below would refuse it.
  if (folder == "/") return path.starts_with('/');
  if (!path.starts_with(folder)) return false;
  return path.size() == folder.size() || path[folder.size()] == '/';
}

bool is_system_mount_point(std::string_view mount_point) {
  // /run/media is where desktops mount removable drives, so "/run/media/ann/stick" stays visible
  // while the rest of /run is hidden.
  if (is_within(mount_point, "/run")) return !is_within(mount_point, "/run/media");
  for (std::string_view folder : {"/proc", "/sys", "/dev", "/snap", "/var/lib", "/var/snap"}) {
    if (is_within(mount_point, folder)) return true;
  }
  return false;
}

Result<std::string> read_from_start(int fd) {
  // The watcher reads the same descriptor again and again, so each read must first return to the
  // beginning.
  if (::lseek(fd, 0, SEEK_SET) < 0) return fail(io_error_text(errno));
  std::string text;
  std::array<char, 16 * 1024> buffer;
  while (true) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(io_error_text(errno));
    }
    if (n == 0) return text;
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

}  // namespace

Result<MountEntry> parse_mount_line(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  const auto fields = split_fields(line);
  // Six fixed fields come first, then any number of optional ones up to "-". In "25 1 8:2 / /home
  // rw shared:3 - ext4 /dev/sda2 rw" the separator is at index 7, and the type and source follow
  // at 8 and 9.
  std::size_t separator = 6;
  while (separator < fields.size() && fields[separator] != "-") ++separator;
  // This check must precede the separator check, which would otherwise report a short line as
  // lacking its "-".
  if (fields.size() < 6) return fail("malformed mount line: fewer than six fields");
  if (separator >= fields.size()) return fail("malformed mount line: no \"-\" separator");
  if (fields.size() - separator < 3) return fail("malformed mount line: no file system type and source");

  MountEntry entry;
  if (!parse_u64(fields[0], entry.mount_id)) return fail("malformed mount line: invalid mount id");
  if (!parse_u64(fields[1], entry.parent_id)) return fail("malformed mount line: invalid parent id");
  if (!is_device(fields[2])) return fail("malformed mount line: invalid device");
  entry.device = fields[2];
  entry.root = decode_escapes(fields[3]);
  entry.mount_point = decode_escapes(fields[4]);
  entry.mount_options = fields[5];
  for (std::size_t i = 6; i < separator; ++i) entry.optional_fields.emplace_back(fields[i]);
  entry.fs_type = decode_escapes(fields[separator + 1]);
  entry.source = decode_escapes(fields[separator + 2]);
  if (separator + 3 < fields.size()) entry.super_options = fields[separator + 3];
  return entry;
}

std::vector<MountEntry> parse_mount_table(std::string_view text) {
  std::vector<MountEntry> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // A line that fails to parse is dropped alone, so one odd entry does not hide the rest of the
    // table.
    if (auto entry = parse_mount_line(text.substr(start, end - start))) entries.push_back(std::move(*entry));
    start = end + 1;
  }
  return entries;
}

Result<std::vector<MountEntry>> read_mount_table() {
  UniqueFd fd(::open(kMountInfo, O_RDONLY | O_CLOEXEC));
  if (!fd) return fail(std::string("Failed to open ") + kMountInfo + ": " + io_error_text(errno));
  auto text = read_from_start(fd.get());
  if (!text) return fail(std::string("Failed to read ") + kMountInfo + ": " + text.error());
  return parse_mount_table(*text);
}

bool is_pseudo_filesystem(std::string_view fs_type) {
  static constexpr std::string_view kPseudo[] = {
      "autofs", "binfmt_misc", "bpf",      "cgroup",  "cgroup2",         "configfs",   "cpuset",     "debugfs",
      "devpts", "devtmpfs",    "efivarfs", "fusectl", "hugetlbfs",       "mqueue",     "nfsd",       "nsfs",
      "pipefs", "proc",        "pstore",   "ramfs",   "rootfs",          "rpc_pipefs", "securityfs", "selinuxfs",
      "sockfs", "sysfs",       "tmpfs",    "tracefs", "fuse.gvfsd-fuse", "fuse.portal"};
  for (auto name : kPseudo) {
    if (name == fs_type) return true;
  }
  return false;
}

// Keeps table order. Entries are compared only with those already kept, so a volume whose first
// mount is hidden as a system mount can still appear through a later one.
std::vector<MountEntry> user_volumes(const std::vector<MountEntry>& table) {
  std::vector<MountEntry> kept;
  for (const auto& entry : table) {
    if (is_pseudo_filesystem(entry.fs_type) || is_system_mount_point(entry.mount_point)) continue;
    bool shown_already = false;
    for (const auto& earlier : kept) {
      // A bind mount of "/home/ann" from device 8:2 is dropped once root "/" of 8:2 is kept.
      // Sibling subvolumes "/@" and "/@home" both stay, since neither contains the other.
      if (earlier.device == entry.device && is_within(entry.root, earlier.root)) {
        shown_already = true;
        break;
      }
    }
    if (!shown_already) kept.push_back(entry);
  }
  return kept;
}

Result<VolumeSpace> volume_space(const std::filesystem::path& mount_point) {
  struct statvfs info {};
  while (::statvfs(mount_point.c_str(), &info) != 0) {
    if (errno == EINTR) continue;
    return fail("Failed to read volume size of " + mount_point.string() + ": " + io_error_text(errno));
  }
  // Block counts are in units of f_frsize, with f_bsize as the fallback when that is zero: 1000
  // blocks of 4096 bytes make 4,096,000 bytes. f_bavail excludes blocks reserved for privileged
  // users, so it can be below f_bfree.
  const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  return VolumeSpace{static_cast<std::uint64_t>(info.f_blocks) * unit, static_cast<std::uint64_t>(info.f_bfree) * unit,
                     static_cast<std::uint64_t>(info.f_bavail) * unit};
}

// State shared with the watcher thread. Once the thread runs, only it touches `current` and calls
// `changed`; the destructor uses just `wake` and `thread`.
struct MountTableWatcher::Impl {
  UniqueFd table;
  UniqueFd wake;
  Changed changed;
  std::vector<MountEntry> current;
  std::thread thread;

  void run() {
    std::array<pollfd, 2> fds{pollfd{table.get(), POLLPRI, 0}, pollfd{wake.get(), POLLIN, 0}};
    while (true) {
      fds[0].revents = fds[1].revents = 0;
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // The wake-up is checked first, so a stop wins over a table change that arrives at the same
      // time.
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLNVAL) != 0) return;
      // The kernel marks a change of the table with POLLPRI and POLLERR.
      if ((fds[0].revents & (POLLPRI | POLLERR)) == 0) continue;
      auto text = read_from_start(table.get());
      // After a failed read `current` keeps the last good table, and the next successful read is
      // compared with that.
      if (!text) continue;
      auto next = parse_mount_table(*text);
      if (next == current) continue;
      // Runs on the watcher thread, before `next` is moved away. The callback must not throw,
      // which would terminate the process, nor destroy the watcher, which would make the thread
      // join itself.
      changed(current, next);
      current = std::move(next);
    }
  }

  // The thread is joined before the members are destroyed, so it never polls a closed descriptor.
  // If start failed before creating the thread, there is nothing to wake.
  ~Impl() {
    if (thread.joinable()) {
      const std::uint64_t one = 1;
      while (::write(wake.get(), &one, sizeof one) < 0 && errno == EINTR) {
      }
      thread.join();
    }
  }
};

MountTableWatcher::MountTableWatcher(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MountTableWatcher::~MountTableWatcher() = default;

// Everything the thread uses is set up before it starts. The table read here is the baseline for
// the first comparison, so mounts already present are not reported as changes.
Result<std::unique_ptr<MountTableWatcher>> MountTableWatcher::start(Changed changed) {
  auto impl = std::make_unique<Impl>();
  impl->changed = std::move(changed);
  impl->table = UniqueFd(::open(kMountInfo, O_RDONLY | O_CLOEXEC));
  if (!impl->table) return fail(std::string("Failed to open ") + kMountInfo + ": " + io_error_text(errno));
  auto text = read_from_start(impl->table.get());
  if (!text) return fail(std::string("Failed to read ") + kMountInfo + ": " + text.error());
  impl->current = parse_mount_table(*text);
  impl->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!impl->wake) return fail("Failed to create the mount watcher's wake-up: " + io_error_text(errno));
  try {
    // The raw pointer stays valid when the unique_ptr is moved into the watcher, because the Impl
    // itself does not move.
    impl->thread = std::thread([raw = impl.get()] { raw->run(); });
  } catch (const std::system_error& error) {
    return fail("Failed to start the mount watcher: " + io_error_text(error.code()));
  }
  return std::unique_ptr<MountTableWatcher>(new MountTableWatcher(std::move(impl)));
}

}  // namespace quorex::platform
