#pragma once

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "gen/clock.h"

namespace tracestat::gen {

// How a run is written, the way models in the wild write it: times with three
// decimals, as the shortest text that reads back as the same double (Python's
// repr, Java's Double.toString), or as printf's %g; LF or CRLF line ends; and
// one line in three that is not an event (a model's own log lines, in the
// trace's shape).
enum class TimeFormat { fixed, shortest, general };

struct Shape {
  TimeFormat times = TimeFormat::fixed;
  bool crlf = false;
  bool otherLines = false;
};

// Exit status of output that cannot be written, as of a wrong option.
inline constexpr int kTrouble = 2;

// The clock as a double with all its digits: a tick plus a fraction of a tick
// that grows with it, so that times keep their order, equal ticks give equal
// times, and the shortest text that reads back is 16 or 17 digits long.
inline double continuousTime(Ticks time) {
  const double units = static_cast<double>(time) / static_cast<double>(kTicksPerUnit);
  return units + units * 0x1p-30;
}

// Collects lines in a large block and hands whole blocks to stdout. A failed
// write (a closed pipe when SIGPIPE is ignored, a full disk) ends the process
// with kTrouble, so a consumer that went away never leaves it spinning.
class TraceWriter {
 public:
  explicit TraceWriter(Shape shape) : shape_(shape) { std::setvbuf(stdout, nullptr, _IONBF, 0); }

  void line(std::string_view name, std::int64_t id, Ticks time) noexcept {
    // Every third line written is one of the model's own, before the event.
    if (shape_.otherLines && lines_ % 3 == 2) {
      write(kOtherLineName, id, time);
    }
    write(name, id, time);
  }

  void flush() noexcept {
    if (used_ != 0 && std::fwrite(buffer_, 1, used_, stdout) != used_) {
      const int error = errno;
      std::fprintf(stderr, "tracestat-gen: cannot write standard output: %s\n",
                   error != 0 ? std::strerror(error) : "unknown error");
      std::exit(kTrouble);
    }
    used_ = 0;
  }

  std::uint64_t bytes() const noexcept { return bytes_; }
  std::uint64_t lines() const noexcept { return lines_; }

 private:
  static constexpr std::string_view kOtherLineName = "stanje_modela";
  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;
  // Longest line: name, id, time and separators, with room to spare, so a line
  // is formatted straight into the buffer without a bounds check per field.
  static constexpr std::size_t kMaxLineLength = 64;

  void write(std::string_view name, std::int64_t id, Ticks time) noexcept {
    if (kBufferSize - used_ < kMaxLineLength) flush();
    char* p = buffer_ + used_;
    char* const limit = buffer_ + kBufferSize;
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = ',';
    p = std::to_chars(p, limit, id).ptr;
    *p++ = ',';
    switch (shape_.times) {
      case TimeFormat::fixed:
        p = writeFixed(p, limit, time);
        break;
      case TimeFormat::shortest:
        p = std::to_chars(p, limit, continuousTime(time)).ptr;
        break;
      case TimeFormat::general:
        p = std::to_chars(p, limit, continuousTime(time), std::chars_format::general, 6).ptr;
        break;
    }
    if (shape_.crlf) *p++ = '\r';
    *p++ = '\n';
    const auto length = static_cast<std::size_t>(p - (buffer_ + used_));
    used_ += length;
    bytes_ += length;
    ++lines_;
  }

  static char* writeFixed(char* p, char* limit, Ticks time) noexcept {
    p = std::to_chars(p, limit, time / kTicksPerUnit).ptr;
    *p++ = '.';
    Ticks fraction = time % kTicksPerUnit;
    for (int i = kTimeDecimals - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    return p + kTimeDecimals;
  }

  Shape shape_;

  char buffer_[kBufferSize];
  std::size_t used_ = 0;
  std::uint64_t bytes_ = 0;
  std::uint64_t lines_ = 0;
};

}  // namespace tracestat::gen
