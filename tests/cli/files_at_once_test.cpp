// Many files at once: every reading handed on once, in the files' order,
// one at a time, however many threads read and whichever finishes first;
// and the descriptors' gate, which reads every file under a limit of open
// files lower than the threads.

#include "cli/files_at_once.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(ReadInOrder, HandsEveryReadingOnceInOrderOneAtATime) {
  for (const std::size_t count : {0u, 1u, 2u, 23u}) {
    for (const unsigned jobs : {1u, 2u, 8u, 64u}) {
      SCOPED_TRACE(testing::Message() << count << " files, -j " << jobs);
      std::vector<std::size_t> taken;
      std::atomic<int> reading = 0;
      std::atomic<int> mostReading = 0;
      std::atomic<bool> takenAtOnce = false;
      std::atomic<bool> inTake = false;
      tracestat::cli::readInOrder(
          count, jobs,
          [&](std::size_t i) {
            const int now = ++reading;
            for (int most = mostReading; now > most && !mostReading.compare_exchange_weak(most, now);) {
            }
            // The later files finish first, so that most wait their turn.
            std::this_thread::sleep_for(std::chrono::microseconds(200 * (count - i)));
            --reading;
            return std::to_string(i);
          },
          [&](std::size_t i, std::string&& text) {
            if (inTake.exchange(true)) {
              takenAtOnce = true;
            }
            EXPECT_EQ(text, std::to_string(i));
            taken.push_back(i);
            inTake = false;
          });
      std::vector<std::size_t> expected(count);
      for (std::size_t i = 0; i < count; ++i) {
        expected[i] = i;
      }
      EXPECT_EQ(taken, expected);
      EXPECT_FALSE(takenAtOnce);
      EXPECT_LE(mostReading, static_cast<int>(std::min<std::size_t>(jobs, count)));
    }
  }
}

// With room for two more open files than the process holds, eight threads
// read twenty files: each waits for a descriptor and every file is read.
TEST(DescriptorGate, ReadsEveryFileUnderALimitLowerThanTheThreads) {
  char name[] = "/tmp/tracestat-files-at-once.XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const fs::path dir = name;
  std::vector<std::string> files;
  for (int i = 0; i < 20; ++i) {
    files.push_back((dir / (std::to_string(i) + ".txt")).string());
    std::ofstream(files.back()) << "file " << i;
  }
  tracestat::cli::DescriptorGate gate;
  const auto read = [&](std::size_t i) {
    const int fd = gate.open(files[i]);
    std::string text;
    if (fd < 0) {
      return "error " + std::to_string(errno);
    }
    char buffer[64];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(gate.close(fd), "");
    return text;
  };
  // A sanitizer checks a thread's type through a pipe of its own the first
  // time it meets it: read once before the limit, so that it needs none
  // under it.
  tracestat::cli::readInOrder(files.size(), 8, read, [](std::size_t, std::string&&) {});
  int open = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    ++open;
  }
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The listing's own descriptor is closed again; the gate's files take the
  // two left.
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(open + 1);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<std::string> texts;
  tracestat::cli::readInOrder(files.size(), 8, read,
                              [&](std::size_t, std::string&& text) { texts.push_back(std::move(text)); });
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  fs::remove_all(dir);
  ASSERT_EQ(texts.size(), files.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i], "file " + std::to_string(i));
  }
}

// A file that is not there fails at once, with its own errno, and does not
// wait for descriptors.
TEST(DescriptorGate, FailsAtOnceForAFileThatCannotBeOpened) {
  tracestat::cli::DescriptorGate gate;
  errno = 0;
  EXPECT_EQ(gate.open("/nonexistent/tracestat/file"), -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
