#include "plot/data.h"

#include <charconv>
#include <cmath>

#include "core/numbers.h"
#include "core/report.h"

namespace tracestat {
namespace {

template <typename Number>
void appendNumber(std::string& out, Number value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace

std::string binsCsv(const PlotRun& run) {
  std::string out = "series,start,end,min,max,mean,p10,p90\n";
  for (int record = 0; record < kRecords; ++record) {
    for (const SeriesBin& bin : run.series(record).bins()) {
      out += kRecordInfo[static_cast<std::size_t>(record)].key;
      out += ',';
      out += shortestNumber(bin.start);
      out += ',';
      out += shortestNumber(bin.end);
      out += ',';
      appendNumber(out, bin.min);
      out += ',';
      appendNumber(out, bin.max);
      out += ',';
      out += shortestNumber(bin.mean);
      out += ',';
      appendNumber(out, bin.p10);
      out += ',';
      appendNumber(out, bin.p90);
      out += '\n';
    }
  }
  return out;
}

}  // namespace tracestat
