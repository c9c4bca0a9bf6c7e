/*
 * Writes the report of a run as labelled text lines. printReport sets the number format on the
 * stream and then hands each queue and service point to its block printer; those set no format of
 * their own, so one called alone prints in whatever format the stream has. Means and shares are
 * worked out only here, from the counts and sums in the stats, and pass through Figure so that NaN
 * has one spelling.
 */
#include "report.h"

#include <cmath>
#include <cstdint>
#include <ostream>

namespace tracestat {
namespace {

// A double as the report writes it: the stream's fixed notation, except that
// every not-a-number reads "nan" (the C library would write "-nan" for some).
struct Figure {
  double value;
};

std::ostream& operator<<(std::ostream& out, Figure figure) {
  if (std::isnan(figure.value)) {
    return out << "nan";
  }
  return out << figure.value;
}

template <typename Value>
void writeLine(std::ostream& out, std::string_view label, const Value& value) {
  out << label << value << '\n' << std::flush;
}

void writeEmptyLine(std::ostream& out) { out << '\n' << std::flush; }

// A zero denominator is let through: 0.0 / 0 prints as "nan", and any other numerator gives an
// infinity.
Figure quotient(double numerator, std::int64_t denominator) {
  return {numerator / static_cast<double>(denominator)};
}

}  // namespace

void printQueueStats(std::ostream& out, const QueueStats& queue, std::string_view name) {
  // Those that have left again: 10 entries with 3 still inside make 7.
  const std::int64_t left = queue.entries - queue.content;
  writeLine(out, "STATISTIKE REDA CEKANJA - ", name);
  writeLine(out, "Broj entiteta koji je usao u red cekanja: ", queue.entries);
  writeLine(out, "Preostali broj entiteta u redu cekanja: ", queue.content);
  writeLine(out, "Maksimalni broj entiteta u redu: ", queue.maxContent);
  writeLine(out, "Srednje vreme cekanja u redu: ", quotient(queue.totalTime, left));
  writeLine(out, "Srednji broj entiteta u redu: ", Figure{queue.area / queue.endTime});
  writeLine(out, "Broj entiteta koji je prosao kroz red bez zadrzavanja: ", queue.zeroEntries);
  writeLine(out, "Procenat ulaza bez zadrzavanja: ",
            quotient(static_cast<double>(queue.zeroEntries) * 100.0, queue.entries));
  // The same sum over fewer entities: with totalTime 20, 7 left and 2 zero entries this is 20 / 5
  // = 4.000, where the mean above is 20 / 7 = 2.857.
  writeLine(out, "Srednje vreme cekanja u redu (iskljuc. ent. koji se nisu zadrzali): ",
            quotient(queue.totalTime, left - queue.zeroEntries));
  writeEmptyLine(out);
}

void printResourceStats(std::ostream& out, const ResourceStats& resource, int channels,
                        std::string_view name) {
  // The time-weighted mean, used twice below: an area of 30 over an endTime of 20 is 1.500 busy
  // channels, and with 2 channels a utilisation of 0.750, a share and not a percentage.
  const double meanBusy = resource.area / resource.endTime;
  writeLine(out, "STATISTIKE RESURSA - ", name);
  writeLine(out, "Broj entiteta koji je usao u resurs: ", resource.entries);
  writeLine(out, "Preostali broj entiteta u resursu: ", resource.content);
  writeLine(out, "Maksimalni broj zauzetih kanala opsluge: ", resource.maxContent);
  writeLine(out,
            "Srednje vreme opsluge: ", quotient(resource.totalTime, resource.entries - resource.content));
  writeLine(out, "Srednji broj zauzetih kanala: ", Figure{meanBusy});
  writeLine(out, "Iskoriscenost: ", quotient(meanBusy, channels));
  writeEmptyLine(out);
}

void printReport(std::ostream& out, const RunState& state) {
  // Both settings stay on the stream after the return.
  out.precision(3);
  out.setf(std::ios_base::fixed, std::ios_base::floatfield);
  writeLine(out, "Vreme simulacije: ", Figure{state.simTime});
  writeEmptyLine(out);
  printQueueStats(out, state.queueUni, "UNIVERZALNI");
  printQueueStats(out, state.queuePak, "PAKETSKI");
  // The number is the count of channels, by which the utilisation is divided.
  printResourceStats(out, state.resourceUni, 2, "UNIVERZALNI");
  printResourceStats(out, state.resourcePak, 1, "PAKETSKI");
}

}  // namespace tracestat
