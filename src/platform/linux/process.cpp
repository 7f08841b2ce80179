/*
 * Reads this process's own arguments and program path from /proc, and ends or replaces the
 * process. A restart flushes stdio, marks the descriptors close-on-exec and then execs, first by
 * path and then through /proc/self/exe. It returns only on failure, and by then the descriptors
 * are already marked.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/io_error.h"

namespace quorex::platform {

namespace {

// Marks every descriptor above the standard ones close-on-exec, so sockets and files of
// this process do not live on in the next one.
void close_on_exec_from(int first) {
  // The loop below serves kernels that refuse this call or its flag.
  if (::close_range(static_cast<unsigned>(first), ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    if (fd >= first) (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

}  // namespace

Result<std::vector<std::string>> own_command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  if (!in) return fail("Failed to read /proc/self/cmdline: " + io_error_text(errno));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t start = 0; start < text.size();) {
    // Each argument ends in a NUL, so two NULs in a row give an empty argument, which is kept.
    const std::size_t end = text.find('\0', start);
    args.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (args.empty()) return fail("Failed to read /proc/self/cmdline: it is empty");
  return args;
}

Result<std::string> own_program_path() {
  std::error_code ec;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return fail("Failed to read /proc/self/exe: " + io_error_text(ec));
  // A file replaced by rename leaves the running program on the old, unlinked one.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

void exit_process(int code) {
  // _exit skips the stdio flush that exit would do, so buffered output would be lost without this.
  std::fflush(nullptr);
  ::_exit(code);
}

Status restart_process(const std::vector<std::string>& args) {
  if (args.empty()) return fail("Failed to restart: no program arguments");
  std::vector<char*> argv;
  // The pointers lead into the caller's strings, which execv does not change.
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  close_on_exec_from(3);
  // Going by path starts the file now in place, which after an update by rename is the new one;
  // /proc/self/exe would start the old one again.
  if (auto program = own_program_path(); program && ::access(program->c_str(), X_OK) == 0) {
    ::execv(program->c_str(), argv.data());
  }
  ::execv("/proc/self/exe", argv.data());
  return fail("Failed to restart: " + io_error_text(errno));
}

}  // namespace quorex::platform
