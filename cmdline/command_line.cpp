#include "cmdline/command_line.h"

#include <cstring>
#include <string>

#include "cmdline/path_resolution.h"
#include "index_set/index_set.h"
#include "code_page/code_page.h"
#include "dos/dos.h"
#include "dos/dos_limits.h"
#include "bytes/text_copy.h"

using dos::dos_upper;
using dos::kDosPathSize;
using listing::ListingRequest;
using listing::ListingSwitches;

namespace cmdline {
namespace {

Reading refused(Verdict verdict, const char* text = "", int limit = 0) {
    return {verdict, text, limit};
}

bool is_refused(const Reading& reading) {
    return reading.verdict != Verdict::kList;
}

// Too long, or named with a character that the code page lacks.
Reading current_directory_refused() {
    if (dos::current_directory_has_dos_name()) {
        return refused(Verdict::kCurrentDirectoryTooLong, "", static_cast<int>(kDosPathSize - 2));
    }
    return refused(Verdict::kCurrentDirectoryNotInCodePage);
}

// The current directory into `directory`, with room left for the trailing backslash; false
// when it does not fit.
bool read_current_directory_with_room(char* directory) {
    return dos::get_current_directory(directory, kDosPathSize - 1);
}

// Appends the argument or QUORVEL, typed in the host's characters, to the gathered text in
// the code page; a text over 99 characters is refused.
Reading gather(char* text, const char* typed) {
    std::string part;
    if (!code_page::to_dos(typed, &part)) return refused(Verdict::kCommandLineNotInCodePage);
    const std::size_t length = std::strlen(text);
    if (!bytes::copy_whole_text(text + length, kDosPathSize - length, part.c_str())) {
        return refused(Verdict::kCommandLineTooLong, "", static_cast<int>(kDosPathSize - 1));
    }
    return {};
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

Reading set_pattern(const char* typed, const char* text, char* pattern) {
    if (std::strlen(text) > resolve::kMaxPatternLength) {
        return refused(Verdict::kPatternTooLong, typed_pattern(typed), resolve::kMaxPatternLength);
    }
    std::memcpy(pattern, text, std::strlen(text) + 1);
    return {};
}

// A directory that no longer exists may still have archived files: the typed text is split at
// its last backslash, and the directory before it completed as DOS would (the drive named or
// the current one, that drive's current directory in front of a relative text, "." and ".."
// folded), so that OLD\*.DOC typed in C:\WORK lists C:\WORK\OLD.
Reading split_unresolved(const char* path, char* directory, char* pattern) {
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
        return refused(Verdict::kResolvedDirectoryTooLong, path,
                       static_cast<int>(kDosPathSize - 2));
    }
    return set_pattern(path, tail, pattern);
}

Reading read_path_part(const char* path, char* directory, char* pattern) {
    if (std::strlen(path) > resolve::kMaxInputLength) {
        return refused(Verdict::kPathTooLong, path, resolve::kMaxInputLength);
    }
    char resolved[kDosPathSize] = "";
    char resolved_pattern[cmdline::kResolverPatternSize] = "";
    const std::int16_t result = resolve_filespec(path, resolved, resolved_pattern);
    if (result == resolve::kTooLong) {
        return refused(Verdict::kResolvedDirectoryTooLong, path,
                       static_cast<int>(kDosPathSize - 2));
    }
    if (result == resolve::kFailed) {
        // With the directory written, only the pattern was at fault.
        if (resolved[0] != '\0') {
            return refused(Verdict::kPatternTooLong, typed_pattern(path),
                           resolve::kMaxPatternLength);
        }
        const Reading split = split_unresolved(path, resolved, resolved_pattern);
        if (is_refused(split)) return split;
    }
    // One byte is kept back for the trailing backslash.
    if (std::strlen(resolved) + 1 >= kDosPathSize) {
        return refused(Verdict::kDirectoryTooLong, resolved, static_cast<int>(kDosPathSize - 2));
    }
    std::memcpy(directory, resolved, std::strlen(resolved) + 1);
    std::memcpy(pattern, resolved_pattern, std::strlen(resolved_pattern) + 1);
    return {};
}

// /ID:xxx, with `*at` on the colon's place; moves `*at` to the character after the ID.
Reading read_id_switch(const char* text, std::size_t* at, ListingRequest* request) {
    const std::size_t colon = *at;
    if (text[colon] != ':') return refused(Verdict::kInvalidId);
    std::size_t end = colon + 1;
    while (!ends_path_part(text[end])) {
        if (end - (colon + 1) == index_set::kIdLength) return refused(Verdict::kIdTooLong);
        ++end;
    }
    if (end - (colon + 1) < index_set::kIdLength) return refused(Verdict::kIdTooShort);
    // The ID begins file names: a character that reaches another folder is no ID.
    if (!index_set::is_valid_id(text + colon + 1, end - (colon + 1))) {
        return refused(Verdict::kInvalidId);
    }
    std::memcpy(request->index_id, text + colon + 1, index_set::kIdLength);
    request->index_id[index_set::kIdLength] = '\0';
    *at = end;
    return {};
}

Reading read_switches(const char* text, ListingRequest* request) {
    ListingSwitches& s = request->switches;
    std::size_t i = 0;
    while (text[i] != '\0') {
        if (text[i] != '/') return refused(Verdict::kInvalidSwitch, text + i);
        const char letter = text[i + 1];
        std::int16_t* flag = nullptr;
        switch (letter) {
            case '?':
            case 'H':
                return refused(Verdict::kShowHelp);
            case 'A':
                if (s.description_format) return refused(Verdict::kArchiveWithDescription);
                s.plain_format = 0;
                flag = &s.archive_format;
                break;
            case 'D':
                if (s.archive_format) return refused(Verdict::kDescriptionWithArchive);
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
                    i += 3;
                    const Reading id = read_id_switch(text, &i, request);
                    if (is_refused(id)) return id;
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
    return {};
}

// Only the whole command line, as typed, is an option: "--help" with anything else stays the
// file pattern it always was.
Verdict host_option(int argc, char** argv) {
    if (argc != 2) return Verdict::kList;
    if (std::strcmp(argv[1], cmdline::kHelpOption) == 0) return Verdict::kShowHostHelp;
    if (std::strcmp(argv[1], cmdline::kVersionOption) == 0) return Verdict::kShowVersion;
    return Verdict::kList;
}

}  // namespace

Reading take_current_directory(char* directory) {
    if (!read_current_directory_with_room(directory)) return current_directory_refused();
    return {};
}

Reading read_arguments(int argc, char** argv, ListingRequest* request) {
    const Verdict option = host_option(argc, argv);
    if (option != Verdict::kList) return refused(option);
    char text[kDosPathSize] = "";
    for (int i = 1; i < argc; ++i) {
        const Reading gathered = gather(text, argv[i]);
        if (is_refused(gathered)) return gathered;
    }
    if (const char* value = dos::get_environment(cmdline::kEnvironmentVariable)) {
        const Reading gathered = gather(text, value);
        if (is_refused(gathered)) return gathered;
    }
    for (char* c = text; *c; ++c) *c = dos_upper(*c);
    return read_command_line(text, request);
}

Reading read_command_line(const char* text, ListingRequest* request) {
    char copy[kDosPathSize];
    bytes::copy_text(copy, sizeof copy, text);
    std::size_t switches_at = 0;
    if (copy[0] != '/') {
        while (!ends_path_part(copy[switches_at])) ++switches_at;
    }
    char current[kDosPathSize];
    if (!read_current_directory_with_room(current)) {
        // No path can be resolved from here; the help screen and the refusals of switches,
        // which need no directory, still come first.
        const Reading switches = read_switches(copy + switches_at, request);
        return is_refused(switches) ? switches : current_directory_refused();
    }
    if (copy[0] == '/') {
        const Reading taken = take_current_directory(request->directory);
        if (is_refused(taken)) return taken;
    } else {
        char path[kDosPathSize];
        std::memcpy(path, copy, switches_at);
        path[switches_at] = '\0';
        const Reading path_part = read_path_part(path, request->directory, request->pattern);
        if (is_refused(path_part)) return path_part;
    }
    return read_switches(copy + switches_at, request);
}

}  // namespace cmdline
