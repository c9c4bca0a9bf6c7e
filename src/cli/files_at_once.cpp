#include "cli/files_at_once.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/cli.h"

namespace tracestat::cli {

unsigned defaultJobs() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

void addJobsOption(CLI::App& app, unsigned& jobs, const std::string& description) {
  app.add_option("-j,--jobs", jobs, description)
      ->type_name("N")
      ->check(CLI::Range(1u, kMostJobs).description(""));
}

int DescriptorGate::open(const std::string& file) {
  std::unique_lock lock(mutex_);
  for (;;) {
    const std::uint64_t closes = closes_;
    // Counted before it opens, so that a file being opened is never taken
    // for none held.
    ++holders_;
    lock.unlock();
    const int fd = openInput(file);
    const int error = errno;
    lock.lock();
    if (fd >= 0) {
      return fd;
    }
    --holders_;
    // A thread waiting for a holder to close may be waiting for this one.
    changed_.notify_all();
    if (error != EMFILE && error != ENFILE) {
      errno = error;
      return -1;
    }
    changed_.wait(lock, [&] { return closes_ != closes || holders_ == 0; });
    if (closes_ == closes) {
      errno = error;
      return -1;
    }
  }
}

std::string DescriptorGate::close(int fd) {
  std::string fault = closeInput(fd);
  const std::scoped_lock lock(mutex_);
  --holders_;
  ++closes_;
  changed_.notify_all();
  return fault;
}

void onThreads(std::size_t threads, const std::function<void()>& work) {
  // Every helper has finished when the block ends.
  std::vector<std::jthread> helpers;
  helpers.reserve(threads);
  for (std::size_t i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // The system gives no more threads: fewer work at once.
      break;
    }
  }
  work();
}

}  // namespace tracestat::cli
