#pragma once

#include <array>
#include <string_view>

namespace tracestat {

// The four records of a run, the two waiting queues and the two service
// points, in the report's order; every tool reads what it says of them here.
inline constexpr int kRecords = 4;

struct RecordInfo {
  std::string_view key;        // "queue_uni": the csv and json keys
  std::string_view words;      // "universal queue": the record in plain words
  std::string_view pointName;  // the service point's name in the report's headings
  int channels;                // a service point's channels; 0 for a queue
};

inline constexpr std::array<RecordInfo, kRecords> kRecordInfo = {{
    {"queue_uni", "universal queue", "UNIVERZALNI", 0},
    {"queue_pak", "packet queue", "PAKETSKI", 0},
    {"resource_uni", "universal service point", "UNIVERZALNI", 2},
    {"resource_pak", "packet service point", "PAKETSKI", 1},
}};

constexpr bool isQueue(int record) { return kRecordInfo[static_cast<unsigned>(record)].channels == 0; }

}  // namespace tracestat
