#include "shell/spooled_body.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <boost/asio/post.hpp>

namespace quorex::shell {

SpooledBody::SpooledBody(std::string path, boost::asio::thread_pool& cleanup)
    : path_(std::move(path)), cleanup_(cleanup) {
  if (path_.empty()) {
    failure_ = Failure{Failure::Step::Create, EINVAL};
    return;
  }
  fd_ = platform::UniqueFd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd_) {
    failure_ = Failure{Failure::Step::Create, errno};
    path_.clear();
  }
}

SpooledBody::~SpooledBody() {
  fd_.reset();
  if (kept_ || path_.empty()) return;
  // The last holder may be an io thread: the removal goes to the pool.
  boost::asio::post(cleanup_, [path = std::move(path_)] { ::unlink(path.c_str()); });
}

void SpooledBody::append(std::string_view bytes) {
  size_ += bytes.size();
  hasher_.update(bytes);
  if (failure_) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      failure_ = Failure{Failure::Step::Write, errno};
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void SpooledBody::finish() {
  if (!fd_) return;
  // The descriptor is gone whatever close answers.
  if (::close(fd_.release()) != 0 && !failure_) failure_ = Failure{Failure::Step::Write, errno};
}

}  // namespace quorex::shell
