#include "cmdline/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "listing/identity.h"
#include "cmdline/messages.h"
#include "cmdline/path_resolution.h"
#include "index_set/index_set.h"
#include "console/code_page.h"
#include "console/console.h"
#include "dos/dos.h"
#include "dos/dos_limits.h"
#include "console/program_exit.h"

using dos::dos_upper;
using console::end_program;
using console::Ending;
using dos::kDosPathSize;
using listing::ListingRequest;
using listing::ListingSwitches;
namespace identity = listing::identity;

namespace cmdline {
namespace {

namespace msg = messages;

[[noreturn]] void refuse(Ending ending, const char* message) {
    console::print("%s", message);
    end_program(ending);
}

// Shows a typed text in a message.
void print_typed(const char* format, const char* text, int limit) {
    char shown[kDosPathSize];
    console::printable_copy(text, sizeof shown, shown, sizeof shown);
    console::print(format, shown, limit);
}

// A text the user typed and the limit it went over.
[[noreturn]] void refuse_too_long(const char* format, const char* text, int limit) {
    print_typed(format, text, limit);
    end_program(Ending::kInvalidSwitch);
}

// Too long, or named with a character that the code page lacks.
[[noreturn]] void refuse_current_directory_too_long() {
    if (dos::current_directory_has_dos_name()) {
        console::print(msg::kCurrentDirectoryTooLong, static_cast<int>(kDosPathSize - 2));
    } else {
        console::print(msg::kCurrentDirectoryNotInCodePage, code_page::chosen_name());
    }
    end_program(Ending::kFailure);
}

// The current directory into `directory`, with room left for the trailing backslash; false
// when it does not fit.
bool read_current_directory_with_room(char* directory) {
    return dos::get_current_directory(directory, kDosPathSize - 1);
}

// An argument or QUORVEL, typed in the host's characters, in the code page.
std::string dos_argument(const char* typed) {
    std::string text;
    if (!code_page::to_dos(typed, &text)) {
        console::print(msg::kCommandLineNotInCodePage, code_page::chosen_name());
        end_program(Ending::kInvalidSwitch);
    }
    return text;
}

// Appends `part` to the gathered text; a text over 99 characters ends the program.
void gather(char* text, const char* part) {
    const std::size_t length = std::strlen(text);
    const std::size_t part_length = std::strlen(part);
    if (length + part_length >= kDosPathSize) {
        console::print(msg::kCommandLineTooLong, static_cast<int>(kDosPathSize - 1));
        end_program(Ending::kInvalidSwitch);
    }
    std::memcpy(text + length, part, part_length + 1);
}

bool ends_path_part(char c) {
    return c == '\0' || c == ' ' || c == '/';
}

// The typed text after its last backslash or colon: the pattern as the user gave it.
const char* typed_pattern(const char* path) {
    const char* tail = path;
    for (const char* c = path; *c; ++c) {
        if (*c == '\\' || *c == ':') tail = c + 1;
    }
    return tail;
}

void set_pattern(const char* typed, const char* text, char* pattern) {
    if (std::strlen(text) > resolve::kMaxPatternLength) {
        refuse_too_long(msg::kPatternTooLong, typed_pattern(typed), resolve::kMaxPatternLength);
    }
    std::memcpy(pattern, text, std::strlen(text) + 1);
}

// A directory that no longer exists may still have archived files: the typed text is split at
// its last backslash, and the directory before it completed as DOS would (the drive named or
// the current one, that drive's current directory in front of a relative text, "." and ".."
// folded), so that OLD\*.DOC typed in C:\WORK lists C:\WORK\OLD.
void split_unresolved(const char* path, char* directory, char* pattern) {
    const char* last = std::strrchr(path, '\\');
    char typed_directory[kDosPathSize];
    const char* tail = match::kEveryName;
    if (!last) {
        std::memcpy(typed_directory, path, std::strlen(path) + 1);
    } else {
        std::size_t keep = static_cast<std::size_t>(last - path);
        // A root keeps its backslash: "\X" and "C:\X" name their drive's root.
        if (keep == 0 || (keep == 2 && path[1] == ':')) ++keep;
        std::memcpy(typed_directory, path, keep);
        typed_directory[keep] = '\0';
        if (last[1] != '\0') tail = last + 1;
    }
    if (!dos::full_path(typed_directory, directory, kDosPathSize)) {
        refuse_too_long(msg::kResolvedDirectoryTooLong, path, static_cast<int>(kDosPathSize - 2));
    }
    set_pattern(path, tail, pattern);
}

void read_path_part(const char* path, char* directory, char* pattern) {
    if (std::strlen(path) > resolve::kMaxInputLength) {
        refuse_too_long(msg::kPathTooLong, path, resolve::kMaxInputLength);
    }
    char resolved[kDosPathSize] = "";
    char resolved_pattern[cmdline::kResolverPatternSize] = "";
    const std::int16_t result = resolve_filespec(path, resolved, resolved_pattern);
    if (result == resolve::kTooLong) {
        refuse_too_long(msg::kResolvedDirectoryTooLong, path, static_cast<int>(kDosPathSize - 2));
    }
    if (result == resolve::kFailed) {
        // With the directory written, only the pattern was at fault.
        if (resolved[0] != '\0') {
            refuse_too_long(msg::kPatternTooLong, typed_pattern(path), resolve::kMaxPatternLength);
        }
        split_unresolved(path, resolved, resolved_pattern);
    }
    // One byte is kept back for the trailing backslash.
    if (std::strlen(resolved) + 1 >= kDosPathSize) {
        refuse_too_long(msg::kDirectoryTooLong, resolved, static_cast<int>(kDosPathSize - 2));
    }
    std::memcpy(directory, resolved, std::strlen(resolved) + 1);
    std::memcpy(pattern, resolved_pattern, std::strlen(resolved_pattern) + 1);
}

// /ID:xxx, with `at` on the colon's place; returns the index of the character after the ID.
std::size_t read_id_switch(const char* text, std::size_t at, ListingRequest* request) {
    if (text[at] != ':') refuse(Ending::kNormal, msg::kInvalidId);
    std::size_t end = at + 1;
    while (!ends_path_part(text[end])) {
        if (end - (at + 1) == index_set::kIdLength) refuse(Ending::kNormal, msg::kIdTooLong);
        ++end;
    }
    if (end - (at + 1) < index_set::kIdLength) refuse(Ending::kNormal, msg::kIdTooShort);
    // The ID begins file names: a character that reaches another folder is no ID.
    if (!index_set::is_valid_id(text + at + 1, end - (at + 1)))
        refuse(Ending::kNormal, msg::kInvalidId);
    std::memcpy(request->index_id, text + at + 1, index_set::kIdLength);
    request->index_id[index_set::kIdLength] = '\0';
    return end;
}

void read_switches(const char* text, ListingRequest* request) {
    ListingSwitches& s = request->switches;
    std::size_t i = 0;
    while (text[i] != '\0') {
        if (text[i] != '/') {
            char shown[kDosPathSize];
            console::printable_copy(text + i, sizeof shown, shown, sizeof shown);
            console::print(msg::kInvalidSwitch, shown);
            end_program(Ending::kInvalidSwitch);
        }
        const char letter = text[i + 1];
        std::int16_t* flag = nullptr;
        switch (letter) {
            case '?':
            case 'H':
                show_help();
            case 'A':
                if (s.description_format) refuse(Ending::kNormal, msg::kArchiveWithDescription);
                s.plain_format = 0;
                flag = &s.archive_format;
                break;
            case 'D':
                if (s.archive_format) refuse(Ending::kNormal, msg::kDescriptionWithArchive);
                s.plain_format = 0;
                flag = &s.description_format;
                break;
            case 'C':
                flag = &s.show_active;
                break;
            case 'L':
                flag = &s.show_deleted;
                break;
            case 'P':
                flag = &s.pause;
                break;
            case 'S':
                flag = &s.subtree;
                break;
            case 'X':
                flag = &s.show_expired;
                break;
            case 'I':
                if (text[i + 2] == 'D') {
                    i = read_id_switch(text, i + 3, request);
                    continue;
                }
                break;
            default:
                break;
        }
        if (flag) {
            *flag = 1;
            i += 2;
        } else {
            // Past the '/' only: what stands there next must be another '/'.
            i += 1;
        }
    }
}

// Only the whole command line, as typed, is an option: "--help" with anything else stays the
// file pattern it always was.
void answer_host_option(int argc, char** argv) {
    if (argc != 2) return;
    if (std::strcmp(argv[1], cmdline::kHelpOption) == 0) show_host_help();
    if (std::strcmp(argv[1], cmdline::kVersionOption) == 0) show_version();
}

}  // namespace

void take_current_directory(char* directory) {
    if (!read_current_directory_with_room(directory)) refuse_current_directory_too_long();
}

void read_arguments(int argc, char** argv, ListingRequest* request) {
    answer_host_option(argc, argv);
    char text[kDosPathSize] = "";
    for (int i = 1; i < argc; ++i) gather(text, dos_argument(argv[i]).c_str());
    if (const char* value = dos::get_environment(cmdline::kEnvironmentVariable))
        gather(text, dos_argument(value).c_str());
    for (char* c = text; *c; ++c) *c = dos_upper(*c);
    read_command_line(text, request);
}

void read_command_line(const char* text, ListingRequest* request) {
    char copy[kDosPathSize];
    std::snprintf(copy, sizeof copy, "%s", text);
    std::size_t switches_at = 0;
    if (copy[0] != '/') {
        while (!ends_path_part(copy[switches_at])) ++switches_at;
    }
    char current[kDosPathSize];
    if (!read_current_directory_with_room(current)) {
        // No path can be resolved from here; the help screen and the refusals of switches,
        // which need no directory, still come first.
        read_switches(copy + switches_at, request);
        refuse_current_directory_too_long();
    }
    if (copy[0] == '/') {
        take_current_directory(request->directory);
    } else {
        char path[kDosPathSize];
        std::memcpy(path, copy, switches_at);
        path[switches_at] = '\0';
        read_path_part(path, request->directory, request->pattern);
    }
    read_switches(copy + switches_at, request);
}

void show_help() {
    char title[kDosPathSize];
    std::snprintf(title, sizeof title, msg::kHelpTitleFormat, identity::kMakersNotice,
                  identity::kMajorMinor);
    for (const char* line : msg::kHelpLines) console::print("%s\n", line ? line : title);
    end_program(Ending::kNormal);
}

void show_host_help() {
    console::print(msg::kHostHelpFormat, identity::kDocumentFolder);
    console::print("%s", identity::kBugReportLine);
    end_program(Ending::kNormal);
}

void show_version() {
    console::print(identity::kVersionLineFormat, msg::kProgramName, identity::kVersion);
    console::print("%s", identity::kVersionNotice);
    end_program(Ending::kNormal);
}

}  // namespace cmdline
