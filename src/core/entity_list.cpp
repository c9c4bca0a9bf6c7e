#include "core/entity_list.h"

#include <cstdlib>
#include <iostream>

namespace tracestat {

[[gnu::weak]] void onEntityListOverflow() {
  std::cerr << kOverflowMessage << std::endl;
  std::exit(1);
}

}  // namespace tracestat
