#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/line_scan.h"

namespace tracestat::testing_support {

// Every scan this processor can run: tests that take one run with each.
inline std::vector<LineScan> availableLineScans() {
  std::vector<LineScan> scans{LineScan::portable};
  if (bestLineScan() == LineScan::avx2) {
    scans.push_back(LineScan::avx2);
  }
  return scans;
}

inline std::string scanName(const testing::TestParamInfo<LineScan>& info) {
  return info.param == LineScan::avx2 ? "Avx2" : "Portable";
}

}  // namespace tracestat::testing_support
