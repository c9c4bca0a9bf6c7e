// libFuzzer target: arbitrary bytes go down the program's whole road, the
// trace reader, the statistics records and the report, into memory.
//
// Besides the sanitizers, every input is checked against two oracles that
// hold for any bytes at all: the block reader must give the same run as a
// naive split of the input at every newline, and the run state and the report
// must keep their shape. A broken oracle traps, so libFuzzer keeps the input.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "element_stats.h"
#include "report.h"
#include "trace_reader.h"

// The program ends at a twenty-first entry in one list. Here it must go on,
// so that the fuzzer keeps running and explores what follows an overflow;
// EntityList::add stores nothing when the handler returns.
void tracestat::onEntityListOverflow() {}

namespace {

using tracestat::ElementStats;
using tracestat::RunState;

void require(bool condition) {
  if (!condition) {
    __builtin_trap();
  }
}

bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameRecord(const ElementStats& a, const ElementStats& b) {
  if (a.entries != b.entries || a.content != b.content || a.maxContent != b.maxContent ||
      !sameBits(a.totalTime, b.totalTime) || !sameBits(a.area, b.area) ||
      !sameBits(a.lastChange, b.lastChange) || !sameBits(a.endTime, b.endTime) ||
      a.list.count != b.list.count) {
    return false;
  }
  for (int i = 0; i < a.list.count; ++i) {
    if (a.list.ids[i] != b.list.ids[i] || !sameBits(a.list.times[i], b.list.times[i])) {
      return false;
    }
  }
  return true;
}

bool sameRun(const RunState& a, const RunState& b) {
  return sameRecord(a.queueUni, b.queueUni) && a.queueUni.zeroEntries == b.queueUni.zeroEntries &&
         sameRecord(a.queuePak, b.queuePak) && a.queuePak.zeroEntries == b.queuePak.zeroEntries &&
         sameRecord(a.resourceUni, b.resourceUni) && sameRecord(a.resourcePak, b.resourcePak) &&
         sameBits(a.simTime, b.simTime);
}

// A list never holds more than its capacity, nor more entities than the
// record counts inside: an overflowed entry is counted but not stored.
void requireConsistent(const ElementStats& record) {
  require(record.list.count >= 0 && record.list.count <= tracestat::EntityList::kCapacity);
  require(record.list.count <= record.content);
  require(record.content <= record.maxContent && record.maxContent <= record.entries);
}

// The naive reader: every newline ends a line, and whatever follows the
// last newline is a line too; a line's text is cut after its first
// kLineBufferSize - 1 characters and at its first NUL, and loses one
// trailing carriage return.
RunState applyLineByLine(std::string_view bytes) {
  RunState state;
  for (;;) {
    const std::size_t newline = bytes.find('\n');
    std::string_view text = bytes.substr(0, newline).substr(0, tracestat::kLineBufferSize - 1);
    text = text.substr(0, text.find('\0'));
    if (text.ends_with('\r')) {
      text.remove_suffix(1);
    }
    tracestat::applyLine(text, state);
    if (newline == std::string_view::npos) {
      return state;
    }
    bytes.remove_prefix(newline + 1);
  }
}

constexpr std::size_t kReportLines = 38;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  RunState state;
  std::istringstream in(bytes);
  require(tracestat::readTrace(in, state) == tracestat::ReadStatus::endOfInput);

  require(sameRun(state, applyLineByLine(bytes)));
  requireConsistent(state.queueUni);
  requireConsistent(state.queuePak);
  requireConsistent(state.resourceUni);
  requireConsistent(state.resourcePak);
  require(state.queueUni.zeroEntries >= 0 && state.queuePak.zeroEntries >= 0);

  std::ostringstream out;
  tracestat::printReport(out, state);
  const std::string report = out.str();
  require(report.starts_with("Vreme simulacije: "));
  require(report.ends_with("\n\n"));
  std::size_t lines = 0;
  for (const char c : report) {
    lines += c == '\n' ? 1 : 0;
  }
  require(lines == kReportLines);
  return 0;
}
