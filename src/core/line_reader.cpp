/*
 * Supplies what reading lines needs from the machine: the scan the processor can run, constants
 * for weighing digits, a block for each thread and a read that outlasts signals.
 */
#include "core/line_reader.h"

#include <unistd.h>

#include <cerrno>

namespace tracestat {

LineScan bestLineScan() noexcept {
#if defined(__x86_64__)
  // Asked once and kept; one missing feature is enough to give the portable scan.
  static const bool haveAvx2 =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  return haveAvx2 ? LineScan::avx2 : LineScan::portable;
#else
  return LineScan::portable;
#endif
}

namespace detail {

#if defined(__x86_64__)
constinit const ByteConstants kByteConstants = [] {
  ByteConstants constants{};
  constants.points.fill('.');
  constants.zeros.fill('0');
  constants.above9.fill(118);
  // Little-endian lanes of the weights, low byte first.
  for (std::size_t i = 0; i < 32; i += 2) {
    constants.tens[i] = 10;
    constants.tens[i + 1] = 1;
  }
  for (std::size_t i = 0; i < 32; i += 4) {
    constants.hundreds[i] = 100;
    constants.hundreds[i + 2] = 1;
    // 10000 is 0x2710, so its 16-bit lane holds 0x10, then 0x27.
    constants.tenThousands[i] = static_cast<char>(10000 & 0xFF);
    constants.tenThousands[i + 1] = static_cast<char>(10000 >> 8);
    constants.tenThousands[i + 2] = 1;
  }
  for (std::size_t i = 0; i < 32; i += 8) {
    constexpr std::uint32_t kHundredMillion = 100000000;
    for (std::size_t b = 0; b < 4; ++b) {
      constants.hundredMillions[i + b] = static_cast<char>((kHundredMillion >> (8 * b)) & 0xFF);
    }
  }
  return constants;
}();
#endif

char* readBlock() noexcept {
  // One block a thread, so that a tool may read several traces at once.
  thread_local char storage[kLinePadding + kReadBlockSize + kLinePadding];
  // Every call in a thread returns the same block, with padding inside storage on both sides.
  return storage + kLinePadding;
}

long readInput(int fd, char* at, std::size_t room) noexcept {
  for (;;) {
    // An interrupted read is repeated. Otherwise the result is the byte count, perhaps below room,
    // 0 at the end of input, or -1 with errno set.
    const ssize_t got = ::read(fd, at, room);
    if (got >= 0 || errno != EINTR) {
      return static_cast<long>(got);
    }
  }
}

}  // namespace detail
}  // namespace tracestat
