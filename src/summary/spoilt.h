#pragma once

// What keeps a run that was read whole from being a sound run of the
// simulation, so that the summary leaves it out as it leaves out a run that
// overflowed: a rule for a run's figures, which its trace and its report
// alike give, and one for what only a trace tells. Each is one function, so
// that a verdict shared by every tool can take its place.

#include <optional>
#include <string>

#include "core/report.h"

namespace tracestat {

// Why a run with these figures is spoilt, for a message, or nothing: no
// entity ever entered a queue or a service point; a simulation time of 0
// with entities counted, which is what a run that never ended reports; a
// utilisation above 1, or more busy channels, on average or at most, than
// the service point has.
std::optional<std::string> spoiltFigures(const ReportFigures& figures);

// The same for a trace, which also tells whether the run ended: one without
// an end line never set its simulation time.
std::optional<std::string> spoiltTrace(const ReportFigures& figures, bool ended);

}  // namespace tracestat
