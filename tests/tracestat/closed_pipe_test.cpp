// Standard output a pipe whose reader is gone: the report's first write
// fails. A filter is either killed by SIGPIPE or, where SIGPIPE is ignored,
// sees the write fail and must say so; it must never claim success.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

namespace {

struct Outcome {
  int waitStatus = 0;
  std::string stderrText;
  bool started = false;
};

// Runs tracestat on an empty trace, which still writes a whole report, with
// standard output on a pipe whose read end is already closed.
Outcome runWithClosedStdout(void (*sigpipeDisposition)(int)) {
  Outcome outcome;
  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if (pipe(out.data()) != 0 || pipe(err.data()) != 0) {
    return outcome;
  }
  close(out[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    struct sigaction action {};
    action.sa_handler = sigpipeDisposition;
    const int in = open("/dev/null", O_RDONLY);
    if (sigaction(SIGPIPE, &action, nullptr) != 0 || in < 0 || dup2(in, STDIN_FILENO) < 0 ||
        dup2(out[1], STDOUT_FILENO) < 0 || dup2(err[1], STDERR_FILENO) < 0) {
      _exit(127);
    }
    close(err[0]);
    execl(TRACESTAT_BINARY, TRACESTAT_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(err[0]);
    return outcome;
  }
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t n = read(err[0], chunk.data(), chunk.size());
    if (n > 0) {
      outcome.stderrText.append(chunk.data(), static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(err[0]);
  while (waitpid(pid, &outcome.waitStatus, 0) < 0 && errno == EINTR) {
  }
  outcome.started = true;
  return outcome;
}

TEST(ClosedPipe, DefaultSigpipeKillsTheProcess) {
  const Outcome outcome = runWithClosedStdout(SIG_DFL);
  ASSERT_TRUE(outcome.started);
  ASSERT_TRUE(WIFSIGNALED(outcome.waitStatus)) << "wait status " << outcome.waitStatus;
  EXPECT_EQ(WTERMSIG(outcome.waitStatus), SIGPIPE);
  EXPECT_EQ(outcome.stderrText, "");
}

TEST(ClosedPipe, IgnoredSigpipeReportsTheWriteFailure) {
  const Outcome outcome = runWithClosedStdout(SIG_IGN);
  ASSERT_TRUE(outcome.started);
  ASSERT_TRUE(WIFEXITED(outcome.waitStatus)) << "wait status " << outcome.waitStatus;
  EXPECT_EQ(WEXITSTATUS(outcome.waitStatus), 1);
  EXPECT_EQ(outcome.stderrText, "Greska pisanja izlaza\n");
}

}  // namespace
