#include "core/read_loop.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace tracestat::detail {

namespace {

constexpr std::size_t kBlockBytes = kLinePadding + kReadBlockSize + kLinePadding;

// The first thread to read takes a block of static storage, whose pages the
// system gives only as they are written: tracestat, which reads on one thread,
// needs no heap for it. Every other thread that reads allocates its own once,
// on its first reading, and frees it when it ends; a thread that never reads
// has none (a thread_local array would be made and zeroed as each thread
// starts, 256 KB a thread for the summary's many).
alignas(kLinePadding) char sharedStorage[kBlockBytes];
std::atomic<bool> sharedTaken{false};

struct OwnBlock {
  char* bytes = nullptr;
  OwnBlock() = default;
  OwnBlock(const OwnBlock&) = delete;
  OwnBlock& operator=(const OwnBlock&) = delete;
  ~OwnBlock() { delete[] bytes; }
};

// The block of this thread, once it has one: a pointer without a destructor,
// so that the thread of the static block registers none.
thread_local char* threadBlock = nullptr;

char* allocateBlock() noexcept {
  thread_local OwnBlock own;
  own.bytes = new (std::nothrow) char[kBlockBytes];
  if (own.bytes != nullptr) {
    // Only the paddings need a value: zero bytes before the first line, and
    // nothing read beyond a NUL after the data matters.
    std::memset(own.bytes, 0, kLinePadding);
    std::memset(own.bytes + kLinePadding + kReadBlockSize, 0, kLinePadding);
  }
  return own.bytes;
}

}  // namespace

char* readBlock() noexcept {
  if (threadBlock == nullptr) {
    threadBlock = sharedTaken.exchange(true, std::memory_order_relaxed) ? allocateBlock() : sharedStorage;
  }
  return threadBlock == nullptr ? nullptr : threadBlock + kLinePadding;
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
