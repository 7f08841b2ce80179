#include "shell/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>

#include "support/temp_dir.h"

namespace quorex::shell {
namespace {

struct Handed {
  std::vector<std::string> args;
  std::string cwd;
};

int connect_to(const std::filesystem::path& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* saved = std::getenv("XDG_RUNTIME_DIR")) saved_ = saved;
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }

  // An instance that passes every hand-over on to `handed_`.
  SingleInstance::Acquired first(const std::filesystem::path& home) {
    auto acquired = SingleInstance::acquire(home, {"quorex"}, [this](std::vector<std::string> args, std::string cwd) {
      handed_.set_value(Handed{std::move(args), std::move(cwd)});
    });
    EXPECT_TRUE(acquired) << acquired.error();
    return acquired ? std::move(*acquired) : nullptr;
  }

  Handed wait_handed() {
    auto future = handed_.get_future();
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return {};
    return future.get();
  }

  testing::TempDir runtime_;
  testing::TempDir home_;
  std::optional<std::string> saved_;
  std::promise<Handed> handed_;
};

TEST_F(SingleInstanceTest, SecondStartHandsItsArgumentsToTheFirst) {
  auto instance = first(home_.path());
  ASSERT_NE(instance, nullptr);

  struct stat folder {};
  ASSERT_EQ(::stat((runtime_.path() / "quorex").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);

  auto second = SingleInstance::acquire(home_.path(), {"quorex", "/data/a b.txt"}, nullptr);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, nullptr);
  const Handed handed = wait_handed();
  EXPECT_EQ(handed.args, (std::vector<std::string>{"quorex", "/data/a b.txt"}));
  EXPECT_EQ(handed.cwd, std::filesystem::current_path().string());

  testing::TempDir other_home;
  auto other = SingleInstance::acquire(other_home.path(), {"quorex"}, nullptr);
  ASSERT_TRUE(other);
  EXPECT_NE(*other, nullptr);  // another home folder, another instance
}

TEST_F(SingleInstanceTest, StaleSocketFileIsReclaimed) {
  auto path = SingleInstance::socket_path(home_.path());
  ASSERT_TRUE(path) << path.error();
  {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path->c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // the file stays, nobody listens: what a crashed instance leaves
  }
  auto instance = first(home_.path());
  ASSERT_NE(instance, nullptr);
  auto second = SingleInstance::acquire(home_.path(), {"quorex", "x"}, nullptr);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, nullptr);
  EXPECT_EQ(wait_handed().args, (std::vector<std::string>{"quorex", "x"}));
}

TEST_F(SingleInstanceTest, MalformedMessagesAreDroppedWithoutAnswer) {
  auto instance = first(home_.path());
  ASSERT_NE(instance, nullptr);
  const auto path = *SingleInstance::socket_path(home_.path());
  const std::string messages[] = {
      std::string("\x05\0\0\0hello", 9),            // not JSON
      std::string("\x0b\0\0\0{\"args\":[1]}", 15),  // args are not strings
      std::string("\x00\x00\x20\x00", 4),           // 2 MiB announced
  };
  for (const auto& message : messages) {
    int fd = connect_to(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
    char byte;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);  // closed, no acknowledgement
    ::close(fd);
  }
  auto second = SingleInstance::acquire(home_.path(), {"quorex", "still"}, nullptr);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, nullptr);
  EXPECT_EQ(wait_handed().args, (std::vector<std::string>{"quorex", "still"}));
}

TEST_F(SingleInstanceTest, StoppingRemovesTheSocketSoTheNextStartIsFirst) {
  const auto path = *SingleInstance::socket_path(home_.path());
  auto instance = first(home_.path());
  ASSERT_TRUE(std::filesystem::exists(path));
  instance.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
  auto next = SingleInstance::acquire(home_.path(), {"quorex"}, nullptr);
  ASSERT_TRUE(next);
  EXPECT_NE(*next, nullptr);
}

TEST_F(SingleInstanceTest, RefusesARuntimeFolderThatIsASymlink) {
  testing::TempDir elsewhere;
  std::filesystem::create_directory_symlink(elsewhere.path(), runtime_.path() / "quorex");
  auto acquired = SingleInstance::acquire(home_.path(), {"quorex"}, nullptr);
  ASSERT_FALSE(acquired);
  EXPECT_EQ(acquired.error(), "Refusing to use " + (runtime_.path() / "quorex").string() + ": it is not a folder");
}

TEST_F(SingleInstanceTest, ARuntimeFolderThatDoesNotExistFallsBackAsWhenUnset) {
  const auto missing = runtime_.path() / "missing";
  ::setenv("XDG_RUNTIME_DIR", missing.c_str(), 1);
  auto path = SingleInstance::socket_path(home_.path());
  ::unsetenv("XDG_RUNTIME_DIR");
  auto unset = SingleInstance::socket_path(home_.path());
  ASSERT_TRUE(path) << path.error();
  ASSERT_TRUE(unset) << unset.error();
  EXPECT_EQ(*path, *unset);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace quorex::shell
