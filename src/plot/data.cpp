/*
 * Builds the CSV exports as one string in memory: series bins, then histogram buckets, then
 * percentiles. binsCsv and runsCsv differ just in the series table; the other two tables come from
 * shared templates that take a callable giving a record's data, so both exports lay them out
 * alike. Each data row goes through appendLine, which puts the record's key first.
 */
#include "plot/data.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

#include "core/numbers.h"
#include "core/report.h"
#include "core/stay_quantiles.h"
#include "plot/percentiles.h"

namespace tracestat {
namespace {

template <typename Number>
void appendNumber(std::string& out, Number value) {
  // Only appendLine's integer branch calls this, with 64-bit counts of at most 20 digits, so the
  // conversion cannot run out of room.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

// One line: the record's key, then the values, each in its shortest form
// or as an integer.
template <typename... Values>
void appendLine(std::string& out, int record, Values... values) {
  out += kRecordInfo[static_cast<std::size_t>(record)].key;
  const auto append = [&](auto value) {
    out += ',';
    if constexpr (std::is_floating_point_v<decltype(value)>) {
      out += shortestNumber(value);
    } else {
      appendNumber(out, value);
    }
  };
  (append(values), ...);
  out += '\n';
}

// The histograms' table, each record's from durationsOf(record).
template <typename DurationsOf>
void appendHistograms(std::string& out, DurationsOf durationsOf) {
  out += "histogram,low,high,count\n";
  for (int record = 0; record < kRecords; ++record) {
    const Histogram& histogram = durationsOf(record);
    appendLine(out, record, 0.0, 0.0, histogram.zeros());
    const auto buckets = histogram.buckets();
    // Empty buckets between filled ones still get a line with count 0; a record without positive
    // durations gets just its zero line.
    for (std::size_t bucket = 0; bucket < buckets.size(); ++bucket) {
      // Edges come from the index, not a running sum, so one row's high equals the next row's low
      // exactly: with width 0.5, bucket 3 gives 1.5 and 2.
      appendLine(out, record, static_cast<double>(bucket) * histogram.width(),
                 static_cast<double>(bucket + 1) * histogram.width(), buckets[bucket]);
    }
  }
}

// The percentiles' table, each record's from quantilesOf(record); nan for
// a record with no durations, as tracestat-summary's csv writes a figure
// that is undefined.
template <typename QuantilesOf>
void appendPercentiles(std::string& out, QuantilesOf quantilesOf) {
  out += "percentile,p,value\n";
  for (int record = 0; record < kRecords; ++record) {
    const StayQuantiles& quantiles = quantilesOf(record);
    for (const Percentile& percentile : kPercentiles) {
      appendLine(out, record, percentile.share,
                 quantiles.quantile(percentile.share).value_or(std::numeric_limits<double>::quiet_NaN()));
    }
  }
}

}  // namespace

std::string binsCsv(const PlotRun& run) {
  std::string out = "series,start,end,min,max,mean,p10,p90\n";
  for (int record = 0; record < kRecords; ++record) {
    for (const SeriesBin& bin : run.series(record).bins()) {
      appendLine(out, record, bin.start, bin.end, bin.min, bin.max, bin.mean, bin.p10, bin.p90);
    }
  }
  // The return type is spelled out because a lambda without it would deduce a value and copy the
  // histogram for each record.
  appendHistograms(out, [&](int record) -> const Histogram& { return run.durations(record); });
  appendPercentiles(out, [&](int record) -> const StayQuantiles& { return run.quantiles(record); });
  return out;
}

std::string runsCsv(const ManyRuns& runs) {
  std::string out = "series,start,end,mean,low,high\n";
  // One grid serves every record, so their rows share the same edges; with no runs it has no bins
  // and the series table is just its header.
  const CommonGrid grid = commonGrid(runs);
  for (int record = 0; record < kRecords; ++record) {
    for (const RunsBin& bin : binsOverRuns(runs, grid, record)) {
      appendLine(out, record, bin.start, bin.end, bin.mean, bin.low, bin.high);
    }
  }
  appendHistograms(out, [&](int record) -> const Histogram& { return runs.durations(record); });
  appendPercentiles(out, [&](int record) -> const StayQuantiles& { return runs.quantiles(record); });
  return out;
}

}  // namespace tracestat
