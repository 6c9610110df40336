/*
 * Maps two kinds of index set trouble to a message and an exit status. A failed opening is looked
 * up in a table, whose row names the format, what to show with it and the status; damage met while
 * reading records is told through a switch on its kind and ends with one status. Both print
 * through the console and return the status, leaving it to the caller to end the run.
 */
#include "program/quorvel/index_set_failures.h"

#include "code_page/code_page.h"
#include "console/console.h"
#include "dos/dos_limits.h"
#include "index_set/record.h"
#include "program/quorvel/exit_status.h"
#include "program/quorvel/messages.h"

namespace program::quorvel {
namespace {

using index_set::Damage;
using index_set::IndexSetOpening;
namespace layout = index_set::record_layout;
namespace msg = messages;

// What a start-up failure's message shows beside its text.
enum class Shows { kNothing, kError, kCountRead, kPath, kLimit, kCodePage };

struct OpeningFailure {
    IndexSetOpening::Fault fault;
    // Has to agree with `shows` in the number, order and type of its conversions, as the print
    // calls below choose their arguments by `shows` alone.
    const char* format;
    Shows shows;
    int status;
};

constexpr OpeningFailure kOpeningFailures[] = {
    {IndexSetOpening::kProgramPathTooLong, msg::kProgramPathTooLong, Shows::kLimit, kExitFailure},
    {IndexSetOpening::kProgramPathNotInCodePage, msg::kProgramPathNotInCodePage, Shows::kCodePage,
     kExitFailure},
    {IndexSetOpening::kOptionsOpenError, msg::kOptionsOpenError, Shows::kNothing, kExitFailure},
    {IndexSetOpening::kOptionsReadError, msg::kOptionsReadError, Shows::kError, kExitFailure},
    {IndexSetOpening::kOptionsTooShort, msg::kOptionsTooShort, Shows::kCountRead, kExitFailure},
    {IndexSetOpening::kWorkFileOpenError, msg::kWorkFileOpenError, Shows::kPath, kExitNormal},
    {IndexSetOpening::kVolumeCreateError, msg::kVolumeCreateError, Shows::kNothing, kExitFailure},
    {IndexSetOpening::kVolumeOpenError, msg::kVolumeOpenError, Shows::kNothing, kExitFailure},
    {IndexSetOpening::kFileIndexCreateError, msg::kFileIndexCreateError, Shows::kNothing,
     kExitFailure},
    {IndexSetOpening::kFileIndexOpenError, msg::kFileIndexOpenError, Shows::kNothing,
     kExitFailure},
    {IndexSetOpening::kGroupCreateError, msg::kGroupCreateError, Shows::kNothing, kExitFailure},
    {IndexSetOpening::kGroupOpenError, msg::kGroupOpenError, Shows::kNothing, kExitFailure},
};

}  // namespace

int report_opening(const IndexSetOpening& opening) {
    // Handled before the table because its message is an array of strings, and a row holds one
    // format.
    if (opening.fault == IndexSetOpening::kIndexesNotFound) {
        for (const char* line : msg::kIndexesNotFound) console::print("%s", line);
        return kExitNormal;
    }
    for (const OpeningFailure& failure : kOpeningFailures) {
        if (failure.fault != opening.fault) continue;
        switch (failure.shows) {
            case Shows::kNothing: console::print("%s", failure.format); break;
            case Shows::kError: console::print(failure.format, opening.error); break;
            case Shows::kCountRead:
                // The casts give %d the int it needs: through variable arguments a wider type
                // would not be converted.
                console::print(failure.format, static_cast<int>(opening.got),
                               static_cast<int>(index_set::kOptionsRecordSize));
                break;
            case Shows::kPath: console::print(failure.format, opening.path); break;
            case Shows::kLimit:
                // The size counts the terminating null, which is no room for a character of the
                // path.
                console::print(failure.format, static_cast<int>(dos::kDosPathSize - 1));
                break;
            case Shows::kCodePage: console::print(failure.format, code_page::chosen_name()); break;
        }
        return failure.status;
    }
    // Nothing matched: kOpened, or a fault without a row, ends with 0 and shows nothing.
    return kExitNormal;
}

int report_damage(const Damage& damage) {
    switch (damage.kind) {
        case Damage::kSeekError: console::print("%s", msg::kSeekError); break;
        case Damage::kReadError:
            console::print(damage.in_body ? msg::kBodyReadError : msg::kLengthReadError,
                           damage.error);
            break;
        case Damage::kCutLength:
            // Expected here is the size of the length field itself, since the length was not read
            // whole.
            console::print(msg::kIncorrectLength, static_cast<int>(layout::kLengthSize),
                           static_cast<int>(damage.got));
            break;
        case Damage::kCutBody:
            console::print(msg::kIncorrectLength, static_cast<int>(damage.length),
                           static_cast<int>(damage.got));
            break;
        case Damage::kOverLong:
            console::print(msg::kLengthOverLimit, static_cast<unsigned>(damage.length),
                           static_cast<int>(layout::kMaxLength));
            break;
        // Shows nothing, yet the status is still kExitFailure, so this is to be called only when
        // damage was met.
        case Damage::kNone: break;
    }
    return kExitFailure;
}

}  // namespace program::quorvel
