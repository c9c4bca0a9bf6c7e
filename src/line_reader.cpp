#include "line_reader.h"

#include <unistd.h>

#include <cerrno>

namespace tracestat {

LineScan bestLineScan() noexcept {
#if defined(__x86_64__)
  static const bool haveAvx2 =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  return haveAvx2 ? LineScan::avx2 : LineScan::portable;
#else
  return LineScan::portable;
#endif
}

namespace detail {

char* readBlock() noexcept {
  // One block a thread, so that a tool may read several traces at once.
  thread_local char storage[kLinePadding + kReadBlockSize + kLinePadding];
  return storage + kLinePadding;
}

long readInput(int fd, char* at, std::size_t room) noexcept {
  for (;;) {
    const ssize_t got = ::read(fd, at, room);
    if (got >= 0 || errno != EINTR) {
      return static_cast<long>(got);
    }
  }
}

}  // namespace detail
}  // namespace tracestat
