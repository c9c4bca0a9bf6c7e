#include "line_reader.h"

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

}  // namespace detail
}  // namespace tracestat
