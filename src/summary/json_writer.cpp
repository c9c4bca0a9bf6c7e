// The summary as one json object, with the quoting of its strings.

#include <cmath>
#include <string>
#include <string_view>

#include "core/numbers.h"
#include "summary/figure_table.h"
#include "summary/formats.h"

namespace tracestat {
namespace {

// The length of the well-formed UTF-8 sequence at the start of text, or 0:
// no overlong form, no surrogate, nothing beyond U+10FFFF.
std::size_t utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  const auto within = [&](std::size_t i, unsigned low, unsigned high) {
    return byte(i) >= low && byte(i) <= high;
  };
  const unsigned lead = byte(0);
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    return within(1, 0x80, 0xBF) ? 2 : 0;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return within(1, low, high) && within(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return within(1, low, high) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// A character below U+10000 escaped by its code point, in four hex digits.
void appendCodePointEscape(std::string& out, unsigned codePoint) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += kHex[(codePoint >> shift) & 0xF];
  }
}

// A json string of text as it is, so that a file's name joins back to the
// file: a quote and a backslash after a backslash, every control character
// (C0, DEL and C1) escaped by its code point, so that none reaches a
// terminal, the rest of UTF-8 as it is, and each byte that is not part of
// well-formed UTF-8, which a json string cannot hold, as U+FFFD.
std::string jsonString(std::string_view text) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8Length(text.substr(i));
    const auto lead = static_cast<unsigned char>(text[i]);
    if (length == 0) {
      appendCodePointEscape(quoted, 0xFFFD);
      ++i;
      continue;
    }
    const unsigned second = length == 2 ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (lead == '"' || lead == '\\') {
      quoted += '\\';
      quoted += text[i];
    } else if (lead < 0x20 || lead == 0x7F) {
      appendCodePointEscape(quoted, lead);
    } else if (lead == 0xC2 && second < 0xA0) {
      appendCodePointEscape(quoted, second);
    } else {
      quoted += text.substr(i, length);
    }
    i += length;
  }
  quoted += '"';
  return quoted;
}

std::string jsonFigureValue(const Figure& figure) {
  return figure.isCount || std::isfinite(figure.value) ? figureData(figure) : "null";
}

void writeFigures(std::ostream& out, const SummaryRequest& request, const FigureTable& table) {
  out << "  \"figures\": [";
  const std::vector<Figure> figures = figureNames(request);
  bool first = true;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    if (!request.shown[i]) {
      continue;
    }
    out << (first ? "\n" : ",\n") << "    {\"figure\": " << jsonString(figures[i].key())
        << ", \"label\": " << jsonString(labelOf(figures[i]));
    first = false;
    for (std::size_t field = 0; field < table.fields.size(); ++field) {
      out << ", \"" << table.fields[field]
          << "\": " << cellData(table.rows[i][field], "null", "true", "false");
    }
    out << '}';
  }
  out << "\n  ]";
}

void writeRuns(std::ostream& out, const SummaryRequest& request) {
  out << ",\n  \"runs\": [";
  bool first = true;
  forEachRunFigure(request, [&](std::string_view group, const SummaryRun& run, const Figure& figure) {
    out << (first ? "\n" : ",\n") << "    {";
    first = false;
    if (request.compare) {
      out << "\"group\": \"" << group << "\", ";
    }
    out << "\"file\": " << jsonString(run.file) << ", \"figure\": " << jsonString(figure.key())
        << ", \"value\": " << jsonFigureValue(figure) << '}';
  });
  out << "\n  ]";
}

// The files that gave no run, and how many were named, so that a reader
// knows of how many runs the figures are.
void writeLeftOut(std::ostream& out, const SummaryRequest& request) {
  out << ",\n  \"runs_named\": " << request.named << ",\n  \"left_out\": [";
  bool first = true;
  for (const LeftOutRun& run : request.leftOut) {
    out << (first ? "\n" : ",\n") << "    {";
    first = false;
    if (request.compare) {
      out << "\"group\": \"" << run.group << "\", ";
    }
    out << "\"file\": " << jsonString(run.file) << ", \"reason\": " << jsonString(run.reason) << '}';
  }
  out << "\n  ]";
}

// The rule of --warmup auto and where it cut each run, and whether it found
// a steady part there.
void writeChosen(std::ostream& out, const SummaryRequest& request) {
  out << "  \"warmup_auto\": {\"rule\": " << jsonString(kAutoWarmupRule) << ", \"runs\": [";
  bool first = true;
  for (const ChosenWarmup& run : request.chosen) {
    out << (first ? "\n" : ",\n") << "    {";
    first = false;
    if (request.compare) {
      out << "\"group\": \"" << run.group << "\", ";
    }
    out << "\"file\": " << jsonString(run.file) << ", \"warmup\": " << shortestNumber(run.warmup)
        << ", \"end\": " << shortestNumber(run.end) << ", \"steady\": " << (run.steady ? "true" : "false")
        << '}';
  }
  out << "\n  ]},\n";
}

}  // namespace

void writeJsonSummary(std::ostream& out, const SummaryRequest& request) {
  out << "{\n  \"confidence\": " << shortestNumber(request.confidence) << ",\n";
  if (request.paired) {
    out << "  \"paired\": true,\n";
  }
  if (request.batchMeans) {
    out << "  \"batch_means\": {\"file\": " << jsonString(request.batchMeans->file)
        << ", \"batches\": " << request.runs.size()
        << ", \"batch_length\": " << shortestNumber(request.batchMeans->length) << "},\n";
  }
  if (request.warmup) {
    out << "  \"warmup\": " << shortestNumber(*request.warmup) << ",\n";
  }
  if (request.capacity) {
    out << "  \"list_capacity\": " << *request.capacity << ",\n";
  }
  if (request.autoWarmup) {
    writeChosen(out, request);
  }
  if (request.bonferroni) {
    out << "  \"bonferroni\": {\"confidence\": " << shortestNumber(request.bonferroni->asked)
        << ", \"over\": " << request.bonferroni->over << "},\n";
  }
  if (request.precision) {
    out << (request.precision->absolute ? "  \"half_width_wanted\": " : "  \"precision\": ")
        << shortestNumber(request.precision->width) << ",\n";
  }
  writeFigures(out, request, figureTable(request));
  if (request.perRun) {
    writeRuns(out, request);
  }
  if (!request.leftOut.empty()) {
    writeLeftOut(out, request);
  }
  out << "\n}\n";
}

}  // namespace tracestat
