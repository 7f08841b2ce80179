#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"

namespace quorex::shell {

// One running Quorex per home folder. The first instance listens on a Unix socket in a
// private runtime folder; a later start sends it its arguments and working folder, gets an
// acknowledgement and exits.
class SingleInstance {
 public:
  // Runs on the instance's listening thread, once per later start.
  using Handler = std::function<void(std::vector<std::string> args, std::string cwd)>;
  // Null: a running instance took the arguments, and the caller exits with 0.
  using Acquired = std::unique_ptr<SingleInstance>;

  static Result<Acquired> acquire(const std::filesystem::path& home, std::vector<std::string> args,
                                  Handler on_second_instance);

  // "<runtime folder>/instance-<hash of the home path>.sock"; creates the runtime folder.
  static Result<std::filesystem::path> socket_path(const std::filesystem::path& home);

  // Stops listening and removes the socket file.
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  SingleInstance(std::filesystem::path path, int listen_fd, int stop_read, int stop_write, Handler handler);
  void serve();

  std::filesystem::path path_;
  int listen_fd_;
  int stop_read_, stop_write_;  // a byte on the pipe ends the listening thread
  unsigned long inode_ = 0;
  Handler handler_;
  std::thread thread_;
};

}  // namespace quorex::shell
