#include "core/entity_list.h"

#include <cstdlib>
#include <iostream>

namespace tracestat {

std::string noReportAtOverflow() {
  return "with \"" + std::string(kOverflowMessage) + "\" and writes no report";
}

[[gnu::weak]] void onEntityListOverflow() {
  std::cerr << kOverflowMessage << std::endl;
  std::exit(1);
}

}  // namespace tracestat
