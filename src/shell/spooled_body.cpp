/*
 * Spools arriving bytes into a staged file while counting and hashing them, and keeps the first
 * failure for the caller to read through failure().
 */
#include "shell/spooled_body.h"

#include <unistd.h>

#include <cerrno>

#include <boost/asio/post.hpp>

#include "core/write_all.h"

namespace quorex::shell {

SpooledBody::SpooledBody(SpoolPlace place, boost::asio::thread_pool& cleanup) : cleanup_(cleanup) {
  if (place.folder.empty()) {
    failure_ = Failure{Failure::Step::Create, EINVAL};
    return;
  }
  auto created = platform::StagedFile::create(place.folder, place.target_name, place.kind, 0666);
  if (!created) {
    failure_ = Failure{Failure::Step::Create, created.error()};
    return;
  }
  file_ = std::move(*created);
}

SpooledBody::~SpooledBody() {
  // After a failed creation file_ was never filled, so there is nothing to remove.
  if (!file_) return;
  // The last holder may be an io thread: the removal goes to the pool.
  boost::asio::post(cleanup_, [file = std::make_shared<platform::StagedFile>(std::move(file_))]() mutable {
    file.reset();
  });
}

void SpooledBody::append(std::string_view bytes) {
  // Counting and hashing come before the failure check, so both still cover the whole body.
  size_ += bytes.size();
  hasher_.update(bytes);
  if (failure_) return;
  if (int error = write_all(file_.fd(), bytes); error != 0) failure_ = Failure{Failure::Step::Write, error};
}

}  // namespace quorex::shell
