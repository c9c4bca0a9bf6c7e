#include <unistd.h>

#include <iostream>

#include "core/report.h"
#include "core/trace_reader.h"

int main() {
  tracestat::RunState state;
#ifdef TRACESTAT_PORTABLE_SCAN
  // A test build, so that the end-to-end cases check the portable scan too.
  const tracestat::LineScan scan = tracestat::LineScan::portable;
#else
  const tracestat::LineScan scan = tracestat::bestLineScan();
#endif
  if (tracestat::readTrace(STDIN_FILENO, state, scan) == tracestat::ReadStatus::readError) {
    std::cerr << "Greska citanja ulaza" << std::endl;
    return 1;
  }
  tracestat::printReport(std::cout, state);
  if (!std::cout) {
    std::cerr << "Greska pisanja izlaza" << std::endl;
    return 1;
  }
  return 0;
}
