/*
 * Turns argv into an ExportOptions and decides whether the export runs at all. read_options drives
 * getopt_long over the option tables, stores plain values as they come, and passes format and
 * status names to read_format and read_statuses, which accept known names only. A rejected command
 * line is reported through report, then usage_failed adds the help hint and supplies the exit
 * status. Help and version texts go to normal output and also stop the run, but with the status
 * for success. getopt's global state (optind, optarg, optopt) carries the position and the current
 * argument between steps.
 */
#include "export/options.h"

#include <getopt.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "listing/identity.h"
#include "export/messages.h"
#include "host/host.h"

namespace exporter {
namespace {

// Numbered from 256, above any character value, so getopt_long's result for a long-only option
// cannot be mistaken for a short option's letter.
enum LongOnly { kId = 256, kStatus, kToday, kCodePage, kRaw, kTitle, kHelp, kVersion };

constexpr option kLongOptions[] = {
    {"format", required_argument, nullptr, 'f'},
    {"output", required_argument, nullptr, 'o'},
    {"id", required_argument, nullptr, kId},
    {"directory", required_argument, nullptr, 'd'},
    {"subtree", no_argument, nullptr, 's'},
    {"pattern", required_argument, nullptr, 'p'},
    {"status", required_argument, nullptr, kStatus},
    {"today", required_argument, nullptr, kToday},
    {"codepage", required_argument, nullptr, kCodePage},
    {"raw", no_argument, nullptr, kRaw},
    {"title", required_argument, nullptr, kTitle},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
// The leading colon: a missing argument is told apart from an unknown option.
constexpr const char* kShortOptions = ":f:o:d:sp:q";

struct FormatName {
    const char* name;
    Format format;
};
constexpr FormatName kFormats[] = {
    {"csv", Format::kCsv},   {"tsv", Format::kTsv},       {"jsonl", Format::kJsonLines},
    {"json", Format::kJson}, {"sqlite", Format::kSqlite}, {"html", Format::kHtml},
};

void write_text(int (*write)(const char*, std::size_t), const std::string& text) {
    write(text.data(), text.size());
}

// Formats in two passes: the first only measures, the second writes into a string of exactly that
// size. A formatting error (negative length) gives an empty text.
std::string formatted(const char* format, va_list arguments) {
    va_list copy;
    // vsnprintf uses up the list it is given, so the measuring pass gets a copy and `arguments`
    // stays fresh for the second.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // The extra byte is for vsnprintf's NUL, which falls on the string's own terminator.
    if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, arguments);
    return text;
}

// Names match exactly, case included; `*format` is left alone when none does.
bool read_format(const char* name, Format* format) {
    for (const FormatName& known : kFormats) {
        if (std::strcmp(known.name, name) == 0) {
            *format = known.format;
            return true;
        }
    }
    return false;
}

// Splits at commas and turns on one flag per name. "active,expired" gives "active" from 0 to 6,
// then "expired" from 7 to 14; start becomes 15, past the size of 14, and the loop ends. Flags set
// before a bad name stay set.
bool read_statuses(const std::string& list, ExportOptions* options) {
    std::size_t start = 0;
    // `<=` lets an empty last piece be seen, so "active," and an empty list are refused as bad
    // statuses.
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string status = list.substr(start, comma - start);
        if (status == "active") {
            options->show_active = true;
        } else if (status == "deleted") {
            options->show_deleted = true;
        } else if (status == "expired") {
            options->show_expired = true;
        } else {
            report(messages::kBadStatus, status.c_str());
            return false;
        }
        start = comma + 1;
    }
    return true;
}

}  // namespace

int usage_failed() {
    write_text(host::write_diagnostic, messages::kTryHelp);
    return kExitUsage;
}

void report(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = std::string(messages::kProgramName) + ": " +
                             formatted(format, arguments) + "\n";
    va_end(arguments);
    write_text(host::write_diagnostic, text);
}

void report_file(const std::string& file, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = std::string(messages::kProgramName) + ": " + file + ": " +
                             formatted(format, arguments) + "\n";
    va_end(arguments);
    write_text(host::write_diagnostic, text);
}

bool read_options(int argc, char** argv, ExportOptions* options, int* status) {
    // Silences getopt's own messages; errors are worded by report instead.
    opterr = 0;
    // 0, not 1: getopt starts afresh, also after a reading that stopped inside a group of short
    // options, whose rest it would otherwise take up again (glibc and mingw-w64 alike).
    optind = 0;
    int option = 0;
    while ((option = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1) {
        switch (option) {
            case 'f':
                if (!read_format(optarg, &options->format)) {
                    report(messages::kUnknownFormat, optarg);
                    *status = usage_failed();
                    return false;
                }
                break;
            case 'o': options->output = optarg; break;
            case kId: options->id = optarg; break;
            case 'd': options->directory = optarg; break;
            case 's': options->subtree = true; break;
            case 'p': options->pattern = optarg; break;
            case kStatus:
                options->statuses = optarg;
                if (!read_statuses(optarg, options)) {
                    *status = usage_failed();
                    return false;
                }
                break;
            case kToday: options->today = optarg; break;
            case kCodePage: options->code_page = optarg; break;
            case kRaw: options->raw = true; break;
            case kTitle: options->title = optarg; break;
            case 'q': options->quiet = true; break;
            // Acts as soon as it is reached: later arguments go unread, while a bad value earlier
            // has already ended in a usage error.
            case kHelp:
                write_text(host::write_output, messages::kUsageLine);
                write_text(host::write_output, messages::kHelp);
                *status = kExitComplete;
                return false;
            case kVersion: {
                char line[128];
                std::snprintf(line, sizeof line, listing::identity::kVersionLineFormat,
                              messages::kProgramName, listing::identity::kVersion);
                write_text(host::write_output, std::string(line) + listing::identity::kVersionNotice);
                *status = kExitComplete;
                return false;
            }
            case ':':
                report(messages::kMissingArgument, argv[optind - 1]);
                *status = usage_failed();
                return false;
            default:
                // An unknown short option leaves its letter in optopt; an unknown long one leaves
                // 0, so its text is taken from argv.
                if (optopt != 0) {
                    report(messages::kInvalidOption, optopt);
                } else {
                    report(messages::kUnrecognizedOption, argv[optind - 1]);
                }
                *status = usage_failed();
                return false;
        }
    }
    // getopt_long by default moves operands behind the options, so the folder may stand anywhere
    // among them. With none given, `folder` keeps its value.
    if (optind < argc) options->folder = argv[optind++];
    if (optind < argc) {
        report(messages::kTooManyFolders, argv[optind]);
        *status = usage_failed();
        return false;
    }
    return true;
}

}  // namespace exporter
