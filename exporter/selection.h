// Which records an export writes: the options --directory, --subtree, --pattern, --status and
// --today read into the listing's own selection.
#pragma once

#include <cstdint>
#include <string>

#include "exporter/options.h"
#include "listing/selection.h"

namespace exporter {

// What those options got wrong, and the text the user gave.
enum class SelectionFault : std::uint8_t {
    kNone,
    kLacksCharacter,  // a character the code page lacks
    kBadDirectory,
    kSubtreeWithoutDirectory,
    kBadPattern,
    kBadToday,
};
struct SelectionProblem {
    SelectionFault fault = SelectionFault::kNone;
    std::string text;
};

// From the options, with the code page already chosen; *selection is made only where nothing
// is wrong.
SelectionProblem read_selection(const ExportOptions& options, listing::Selection* selection);
// The usage message for a problem that is not kNone.
void report_selection_problem(const SelectionProblem& problem);

}  // namespace exporter
