#include "plot/data.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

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
  out += "histogram,low,high,count\n";
  for (int record = 0; record < kRecords; ++record) {
    const Histogram& histogram = run.durations(record);
    const std::string_view key = kRecordInfo[static_cast<std::size_t>(record)].key;
    const auto row = [&](double low, double high, std::uint64_t count) {
      out += key;
      out += ',';
      out += shortestNumber(low);
      out += ',';
      out += shortestNumber(high);
      out += ',';
      appendNumber(out, count);
      out += '\n';
    };
    row(0.0, 0.0, histogram.zeros());
    const auto buckets = histogram.buckets();
    for (std::size_t bucket = 0; bucket < buckets.size(); ++bucket) {
      row(static_cast<double>(bucket) * histogram.width(),
          static_cast<double>(bucket + 1) * histogram.width(), buckets[bucket]);
    }
  }
  return out;
}

}  // namespace tracestat
