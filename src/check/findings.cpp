// The findings about one trace: how they are counted and written out.
#include "check/findings.h"

#include <algorithm>
#include <ostream>

#include "cli/escape.h"
#include "core/numbers.h"

namespace tracestat {
namespace {

constexpr std::array<std::string_view, 3> kSeverityNames{"error", "warning", "note"};

// Longer texts are shortened to their start.
constexpr std::size_t kQuotedLength = 40;

// Room for the longest message besides the file name, reserved once, so that
// completing a finding never has to allocate.
constexpr std::size_t kMessageRoom = 4096;

}  // namespace

std::optional<FindingKind> kindOfTag(std::string_view tag) noexcept {
  const auto found = std::ranges::find(kKinds, tag, &KindInfo::tag);
  if (found == kKinds.end()) {
    return std::nullopt;
  }
  return found->kind;
}

void appendCount(std::string& out, std::uint64_t count, std::string_view one, std::string_view many) {
  appendNumber(out, count);
  out += ' ';
  out += count == 1 ? one : many;
}

Findings::Findings(std::ostream& out, std::string_view fileName, const CheckOptions& options)
    : out_(out), fileName_(escaped(fileName)), options_(options) {
  // After an overflow tracestat writes no report at all, so no setting can
  // let a trace with one pass.
  KindSetting& overflow = options_.kinds[index(FindingKind::overflow)];
  if (overflow == KindSetting::off) {
    overflow = KindSetting::asFound;
  }
  message_.reserve(fileName_.size() + kMessageRoom);
}

Findings::Message Findings::start(FindingKind kind, Severity severity) {
  message_ = fileName_;
  message_ += ':';
  if (line_ > 0) {
    appendNumber(message_, line_);
    message_ += ':';
  }
  message_ += ' ';
  message_ += kSeverityNames[index(severity)];
  message_ += ": ";
  return Message(*this, kind);
}

std::optional<FindingKind> Findings::firstOnLine() const noexcept {
  if (line_ == 0 || lineOfLast_ != line_) {
    return std::nullopt;
  }
  return firstKindOfLast_;
}

void Findings::writeLine(std::string_view text) {
  message_ = fileName_;
  message_ += ": ";
  message_ += text;
  message_ += '\n';
  write(message_);
}

// A finding is written out whole and at once, so that a check cut short
// still shows every finding it made.
void Findings::write(std::string_view text) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
}

void Findings::Message::write() {
  std::string& text = findings_->message_;
  text += " [";
  text += kindTag(kind_);
  text += "]\n";
  findings_->write(text);
}

Findings::Message& Findings::Message::operator<<(Quoted quoted) {
  std::string& text = findings_->message_;
  text += '"';
  appendEscaped(text, quoted.text.substr(0, kQuotedLength));
  text += '"';
  if (quoted.text.size() > kQuotedLength) {
    *this << "... (" << quoted.text.size() << " characters)";
  }
  return *this;
}

Findings::Message& Findings::Message::operator<<(Time time) {
  findings_->message_ += shortestNumber(time.value);
  return *this;
}

Findings::Message& Findings::Message::operator<<(SeeFinding see) {
  *this << '[' << kindTag(see.kind) << ']';
  if (see.line != 0) {
    *this << " on line " << see.line;
  }
  return *this;
}

}  // namespace tracestat
