#include "core/write_all.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

namespace quorex {
namespace {

void on_signal(int) {}

// A pipe of one page, drained in small reads while the writer is interrupted by signals
// again and again: its writes are cut short and some fail with EINTR.
TEST(WriteAll, WritesCutShortAndInterruptedStillSendEveryByteInOrder) {
  struct sigaction quiet{}, previous{};
  quiet.sa_handler = on_signal;  // no SA_RESTART: a blocked write returns early
  ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &previous), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ::fcntl(pipe_fds[1], F_SETPIPE_SZ, 4096);

  std::string sent(1 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 131 % 251);
  std::string received;
  std::thread reader([&] {
    char chunk[1500];
    for (ssize_t n; (n = ::read(pipe_fds[0], chunk, sizeof chunk)) != 0;) {
      if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
    }
  });
  std::atomic_bool done{false};
  const pthread_t writer = ::pthread_self();
  std::thread interrupter([&] {
    while (!done) {
      ::pthread_kill(writer, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  const int error = write_all(pipe_fds[1], sent);
  done = true;
  interrupter.join();
  ::close(pipe_fds[1]);
  reader.join();
  ::close(pipe_fds[0]);
  ::sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_EQ(error, 0);
  EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size() << " bytes";
}

TEST(WriteAll, APeerThatWentAwayIsAnErrorAndNoSignal) {
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  ::close(sockets[1]);
  EXPECT_EQ(send_all(sockets[0], "hello"), EPIPE);
  ::close(sockets[0]);
}

}  // namespace
}  // namespace quorex
