/*
 * Turns the outcome of reading the command line, of start-up and of a failed write into text for
 * the user. answer() handles the listing and the help and version pages in its switch and looks
 * other verdicts up in one table, where a row gives the message, the arguments it takes and the
 * exit status. Start-up news goes through the console too, while the news of a failed write goes
 * straight to the host.
 */
#include "program/quorvel/answers.h"

#include <cstdio>

#include "code_page/code_page.h"
#include "console/console.h"
#include "dos/dos_limits.h"
#include "host/host.h"
#include "identity/identity.h"
#include "program/quorvel/exit_status.h"
#include "program/quorvel/messages.h"

namespace program::quorvel {
namespace {

using cmdline::Verdict;
using dos::kDosPathSize;
namespace msg = messages;

// What a refusal's message shows beside its text.
enum class Shows { kNothing, kTyped, kLimit, kTypedAndLimit, kCodePage };

struct Refusal {
    Verdict verdict;
    // Its conversions must match what show_refusal passes for `shows`, in type and order:
    // kTypedAndLimit needs a %s and then a %d.
    const char* format;
    Shows shows;
    int status;
};

// /A with /D and the bad IDs end with 0, the two current-directory refusals with 8, the others
// with 255.
constexpr Refusal kRefusals[] = {
    {Verdict::kInvalidSwitch, msg::kInvalidSwitch, Shows::kTyped, kExitInvalidSwitch},
    {Verdict::kArchiveWithDescription, msg::kArchiveWithDescription, Shows::kNothing, kExitNormal},
    {Verdict::kDescriptionWithArchive, msg::kDescriptionWithArchive, Shows::kNothing, kExitNormal},
    {Verdict::kInvalidId, msg::kInvalidId, Shows::kNothing, kExitNormal},
    {Verdict::kIdTooLong, msg::kIdTooLong, Shows::kNothing, kExitNormal},
    {Verdict::kIdTooShort, msg::kIdTooShort, Shows::kNothing, kExitNormal},
    {Verdict::kCommandLineTooLong, msg::kCommandLineTooLong, Shows::kLimit, kExitInvalidSwitch},
    {Verdict::kCommandLineNotInCodePage, msg::kCommandLineNotInCodePage, Shows::kCodePage,
     kExitInvalidSwitch},
    {Verdict::kPathTooLong, msg::kPathTooLong, Shows::kTypedAndLimit, kExitInvalidSwitch},
    {Verdict::kPatternTooLong, msg::kPatternTooLong, Shows::kTypedAndLimit, kExitInvalidSwitch},
    {Verdict::kDirectoryTooLong, msg::kDirectoryTooLong, Shows::kTypedAndLimit,
     kExitInvalidSwitch},
    {Verdict::kResolvedDirectoryTooLong, msg::kResolvedDirectoryTooLong, Shows::kTypedAndLimit,
     kExitInvalidSwitch},
    {Verdict::kCurrentDirectoryTooLong, msg::kCurrentDirectoryTooLong, Shows::kLimit,
     kExitFailure},
    {Verdict::kCurrentDirectoryNotInCodePage, msg::kCurrentDirectoryNotInCodePage,
     Shows::kCodePage, kExitFailure},
};

void show_help() {
    char title[kDosPathSize];
    std::snprintf(title, sizeof title, msg::kHelpTitleFormat, identity::kMakersNotice,
                  identity::kMajorMinor);
    for (const char* line : msg::kHelpLines) console::print("%s\n", line ? line : title);
}

void show_host_help() {
    console::print(msg::kHostHelpFormat, identity::kDocumentFolder);
    console::print("%s", identity::kBugReportLine);
}

void show_version() {
    console::print(identity::kVersionLineFormat, msg::kProgramName, identity::kVersion);
    console::print("%s", identity::kVersionNotice);
}

void show_refusal(const Refusal& refusal, const cmdline::Reading& reading) {
    // A typed text is shown as a terminal may take it.
    char shown[kDosPathSize];
    // Done whatever `shows` says; only kTyped and kTypedAndLimit use the copy.
    console::printable_copy(reading.text.c_str(), sizeof shown, shown, sizeof shown);
    switch (refusal.shows) {
        case Shows::kNothing: console::print("%s", refusal.format); break;
        case Shows::kTyped: console::print(refusal.format, shown); break;
        case Shows::kLimit: console::print(refusal.format, reading.limit); break;
        case Shows::kTypedAndLimit: console::print(refusal.format, shown, reading.limit); break;
        case Shows::kCodePage: console::print(refusal.format, code_page::chosen_name()); break;
    }
}

}  // namespace

int answer(const cmdline::Reading& reading) {
    switch (reading.verdict) {
        case Verdict::kList: return kExitNormal;
        case Verdict::kShowHelp: show_help(); return kExitNormal;
        case Verdict::kShowHostHelp: show_host_help(); return kExitNormal;
        case Verdict::kShowVersion: show_version(); return kExitNormal;
        default: break;
    }
    for (const Refusal& refusal : kRefusals) {
        if (refusal.verdict != reading.verdict) continue;
        show_refusal(refusal, reading);
        return refusal.status;
    }
    // Reached by a verdict that has neither a case nor a row: it ends with 8 and prints nothing,
    // so a new refusal needs its row in kRefusals.
    return kExitFailure;
}

bool show_startup(const dos::Startup& startup) {
    // An unknown code page ends this at once, before the refused drives are shown.
    if (!startup.code_page_known) {
        const char* setting = dos::get_environment(code_page::kVariable);
        console::print(msg::kUnknownCodePage, code_page::kVariable, setting,
                       code_page::known_names());
        return false;
    }
    // A refused drive does not stop the run: each gets its line and the result is still true.
    for (const dos::RefusedDrive& drive : startup.refused_drives) {
        const std::string cause =
            drive.partition_refused
                ? drive.partition_variable + "=" + drive.partition_setting + msg::kNoPartitionNumber
                : drive.cause;
        console::print(msg::kNoImageDrive, drive.variable.c_str(), drive.value.c_str(),
                       cause.c_str());
    }
    return true;
}

// main hands this to console::setup. It writes with host::write_diagnostic and not with the
// console, whose output is what failed.
void report_output_failure(int error) {
    char line[256];
    const int length = std::snprintf(line, sizeof line, msg::kWriteFailed, host::error_text(error));
    if (length > 0) {
        // snprintf returns the length the whole line needs, not what it stored. If that is 300,
        // the buffer holds 255 bytes and the null, so 255 go out; if it is 80, all 80 do. A
        // negative result writes nothing.
        host::write_diagnostic(line, static_cast<std::size_t>(length) < sizeof line
                                         ? static_cast<std::size_t>(length)
                                         : sizeof line - 1);
    }
}

}  // namespace program::quorvel
