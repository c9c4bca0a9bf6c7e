// The state a window of a run begins in.

#include "summary/windows.h"

namespace tracestat {

RunState windowStart(const RunState& state) {
  RunState start;
  for (int record = 0; record < kRecords; ++record) {
    const EntityList& inside = recordAt(state, record).list;
    ElementStats& fresh = recordAt(start, record);
    for (int pos = 0; pos < inside.count; ++pos) {
      fresh.enter(inside.idAt(pos), 0.0);
    }
  }
  return start;
}

}  // namespace tracestat
