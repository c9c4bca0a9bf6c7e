// Reading many files at once, for the tools that take many runs: -j N
// threads, within the process's limit of descriptors, each file's reading
// handed on in the files' order, so that what a tool makes of them is the
// same whatever N is.

#pragma once

#include <CLI/CLI.hpp>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

namespace tracestat::cli {

// The most files -j may ask to read at once.
inline constexpr unsigned kMostJobs = 1024;

// The processors this process may run on: how many files to read at once
// unless told.
unsigned defaultJobs();

// Adds -j,--jobs N (1 to kMostJobs) to app, into jobs, which holds the
// default; description says what N counts.
void addJobsOption(CLI::App& app, unsigned& jobs, const std::string& description);

// Opens the files of many threads at once, within the process's limit of
// descriptors: a thread that finds none left (EMFILE, ENFILE) waits until
// another closes its file and tries again, so that a lower limit reads fewer
// files at once and gives the same readings. Only when no thread held a file
// as it tried can no wait free one, and the open fails.
class DescriptorGate {
 public:
  // Like openInput.
  int open(const std::string& file);
  // Closes fd as closeInput does, and says what it says.
  std::string close(int fd);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned holders_ = 0;      // threads opening or holding a file
  std::uint64_t closes_ = 0;  // files closed so far
};

// Calls work on threads threads at once, the caller's among them, and
// returns when every call has; fewer where the system gives no more threads.
void onThreads(std::size_t threads, const std::function<void()>& work);

// Calls read(i) for every i below count, jobs calls at once, and take(i,
// reading) with what each returned, in the order of i, one call at a time,
// from whichever thread read it. A reading that is done before its turn
// waits, and its thread reads on; so a reading waits only for those before
// it, and no more readings are kept at once than are waiting.
template <typename Read, typename Take>
void readInOrder(std::size_t count, unsigned jobs, Read read, Take take) {
  using Reading = std::invoke_result_t<Read&, std::size_t>;
  std::mutex mutex;
  std::size_t turn = 0;
  std::map<std::size_t, Reading> waiting;
  const auto hand = [&](std::size_t i, Reading&& reading) {
    const std::scoped_lock lock(mutex);
    if (i != turn) {
      waiting.emplace(i, std::move(reading));
      return;
    }
    take(turn++, std::move(reading));
    for (auto first = waiting.begin(); first != waiting.end() && first->first == turn;
         first = waiting.erase(first)) {
      take(turn++, std::move(first->second));
    }
  };
  std::atomic<std::size_t> next = 0;
  onThreads(std::min<std::size_t>(jobs, count), [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      hand(i, read(i));
    }
  });
}

}  // namespace tracestat::cli
