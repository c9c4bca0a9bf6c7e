#include "line_reader.h"

namespace tracestat::detail {

char* readBlock() noexcept {
  static char block[kReadBlockSize + 1];
  return block;
}

}  // namespace tracestat::detail
