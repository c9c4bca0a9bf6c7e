#include "core/read_loop.h"

#include <unistd.h>

#include <cerrno>

namespace tracestat::detail {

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

}  // namespace tracestat::detail
