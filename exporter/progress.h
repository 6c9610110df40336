// Records done and the share of the file index, one line on standard error rewritten in
// place: only on a terminal, only once the export has run for a second, cleared at the end.
#pragma once

#include <cstdint>

namespace exporter {

class Progress {
  public:
    // Off unless standard error is a terminal and `wanted`.
    Progress(bool wanted, long long total_bytes);
    void update(std::int64_t records, std::int64_t bytes) {
        if (!on_ || (records & kCheckEvery) != 0) return;
        show(records, bytes);
    }
    void finish();

  private:
    // The clock is read once in this many records.
    static constexpr std::int64_t kCheckEvery = 0x3fff;
    void show(std::int64_t records, std::int64_t bytes);

    bool on_;
    long long total_;
    double start_ = 0;
    double last_ = 0;
    bool shown_ = false;
};

}  // namespace exporter
