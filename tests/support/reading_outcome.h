// Reading the file index as the listing program takes what the reader reports: damage ends
// the run with the program's message and status.
#pragma once

#include <functional>

#include "index_set/file_index_reader.h"
#include "program/quorvel/index_set_failures.h"
#include "tests/support/captured_run.h"

namespace support {

// After what `outcome` holds: the program's message for `damage`, and its status.
inline void end_at_damage(const index_set::Damage& damage, Outcome* outcome) {
    int status = -1;
    outcome->output +=
        run_captured([&] { status = program::quorvel::report_damage(damage); }).output;
    outcome->status = status;
}

// Runs `read`, which gives what IOMF (or refresh_file_index, as kDamaged) gave last.
inline Outcome run_reading(const std::function<int()>& read) {
    int result = 0;
    Outcome outcome = run_captured([&] { result = read(); });
    if (result == index_set::kDamaged) end_at_damage(index_set::file_index_damage(), &outcome);
    return outcome;
}

}  // namespace support
