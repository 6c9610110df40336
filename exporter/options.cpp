#include "exporter/options.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "identity/identity.h"
#include "exporter/columns.h"
#include "exporter/format.h"
#include "exporter/messages.h"
#include "code_page/code_page.h"
#include "host/host.h"
#include "image/image.h"

namespace exporter {
namespace {

// Every long option's value stands apart from the short options' letters, so that a refusal
// tells a long option from a short one (glibc and mingw-w64 give a long one's value in optopt,
// or 0). A long option with a short form has the letter in its low byte.
constexpr int kLongForm = 0x100;
enum LongOnly {
    kId = 0x200,
    kStatus,
    kToday,
    kCodePage,
    kRaw,
    kColumnList,
    kNoHeader,
    kSpreadsheet,
    kTitle,
    kHelp,
    kVersion,
    kFind,
    kAll,
    kPartition,
    kInside,
};
// What getopt gives for a SOURCE, with the options kept in their order.
constexpr int kOperand = 1;

constexpr option kLongOptions[] = {
    {"format", required_argument, nullptr, kLongForm | 'f'},
    {"output", required_argument, nullptr, kLongForm | 'o'},
    {"id", required_argument, nullptr, kId},
    {"directory", required_argument, nullptr, kLongForm | 'd'},
    {"subtree", no_argument, nullptr, kLongForm | 's'},
    {"pattern", required_argument, nullptr, kLongForm | 'p'},
    {"status", required_argument, nullptr, kStatus},
    {"today", required_argument, nullptr, kToday},
    {"codepage", required_argument, nullptr, kCodePage},
    {"raw", no_argument, nullptr, kRaw},
    {"title", required_argument, nullptr, kTitle},
    {"columns", required_argument, nullptr, kColumnList},
    {"no-header", no_argument, nullptr, kNoHeader},
    {"spreadsheet", no_argument, nullptr, kSpreadsheet},
    {"null", no_argument, nullptr, kLongForm | 'z'},
    {"quiet", no_argument, nullptr, kLongForm | 'q'},
    {"find", no_argument, nullptr, kFind},
    {"all", no_argument, nullptr, kAll},
    {"partition", required_argument, nullptr, kPartition},
    {"inside", required_argument, nullptr, kInside},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
// The leading dash: each SOURCE comes in its place among the options, so that a --partition or
// --inside before it is its own; the colon: a missing argument is told apart from an unknown
// option.
constexpr const char* kShortOptions = "-:f:o:d:sp:qz";

struct FormatName {
    const char* name;
    Format format;
};
constexpr FormatName kFormats[] = {
    {"csv", Format::kCsv},   {"tsv", Format::kTsv},       {"jsonl", Format::kJsonLines},
    {"json", Format::kJson}, {"sqlite", Format::kSqlite}, {"html", Format::kHtml},
};

// A long option refused, as the user typed it ("--ra=1"): said the way glibc's getopt says it.
void report_long_option(const char* typed) {
    const char* const equals = std::strchr(typed, '=');
    const std::string name(typed + 2, equals ? static_cast<std::size_t>(equals - typed - 2)
                                             : std::strlen(typed + 2));
    const std::string shown = "--" + name;
    std::vector<const option*> found;
    for (const option* known = kLongOptions; known->name != nullptr; ++known) {
        if (name == known->name) {
            found.assign(1, known);
            break;
        }
        if (!name.empty() && std::strncmp(known->name, name.c_str(), name.size()) == 0) {
            found.push_back(known);
        }
    }
    if (found.empty()) {
        report(messages::kUnrecognizedOption, typed);
    } else if (found.size() > 1) {
        std::string possibilities;
        for (const option* known : found) possibilities += std::string(" '--") + known->name + "'";
        report(messages::kAmbiguousOption, shown.c_str(), possibilities.c_str());
    } else if (equals != nullptr && found[0]->has_arg == no_argument) {
        report(messages::kNoArgumentAllowed, shown.c_str());
    } else {
        report(messages::kMissingArgument, shown.c_str());
    }
}

// The option whose value `optarg` is, as typed: "--directory" or "-d".
std::string option_typed(char** argv, int letter_or_long) {
    // A value of its own word follows its option's word; "--directory=" holds both.
    const char* typed = optarg == argv[optind - 1] ? argv[optind - 2] : argv[optind - 1];
    if (std::strncmp(typed, "--", 2) == 0) {
        const char* equals = std::strchr(typed, '=');
        return equals ? std::string(typed, static_cast<std::size_t>(equals - typed)) : typed;
    }
    return std::string("-") + static_cast<char>(letter_or_long & 0xff);
}

bool read_format(const char* name, Format* format) {
    for (const FormatName& known : kFormats) {
        if (std::strcmp(known.name, name) == 0) {
            *format = known.format;
            return true;
        }
    }
    return false;
}

bool read_statuses(const std::string& list, ExportOptions* options) {
    std::size_t start = 0;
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

bool read_columns(const std::string& list, ExportOptions* options) {
    options->columns.clear();
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string name = list.substr(start, comma - start);
        std::size_t c = 0;
        while (c < kColumnCount && name != kColumns[c].name) ++c;
        if (c == kColumnCount) {
            std::string names;
            for (std::size_t known = 0; known < kColumnCount; ++known) {
                names += known == 0 ? "" : ", ";
                names += kColumns[known].name;
            }
            report(messages::kUnknownColumn, name.c_str(), names.c_str());
            return false;
        }
        for (const std::size_t earlier : options->columns) {
            // A table, an object or a header would hold the name twice.
            if (earlier == c) {
                report(messages::kColumnTwice, name.c_str());
                return false;
            }
        }
        options->columns.push_back(c);
        start = comma + 1;
    }
    return true;
}

// A --partition or --inside waits for the SOURCE after it; after the last SOURCE it is that
// one's, unless it has one of its own.
bool take_choice(const SourceArgument& choice, std::vector<SourceArgument>* sources) {
    if (choice.partition < 0 && !choice.has_inside) return true;
    if (sources->empty()) return false;
    SourceArgument& last = sources->back();
    if ((choice.partition >= 0 && last.partition >= 0) || (choice.has_inside && last.has_inside))
        return false;
    if (choice.partition >= 0) last.partition = choice.partition;
    if (choice.has_inside) {
        last.has_inside = true;
        last.inside = choice.inside;
    }
    return true;
}

// The help or the version on standard output: the exit status, 1 when it did not arrive.
int shown(const ExportOptions& options, const std::string& text) {
    const int error = options.standard_output_closed
                          ? EBADF
                          : host::write_output(text.data(), text.size());
    if (error == 0) return kExitComplete;
    report_file(messages::kStandardOutput, "%s", host::error_text(error));
    return kExitFailed;
}

}  // namespace

bool read_options(int argc, char** argv, ExportOptions* options, int* status) {
    opterr = 0;
    // 0, not 1: getopt starts afresh, also after a reading that stopped inside a group of short
    // options, whose rest it would otherwise take up again (glibc and mingw-w64 alike).
    optind = 0;
    int option = 0;
    SourceArgument choice;
    while ((option = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1) {
        if ((option & ~0xff) == kLongForm) option &= 0xff;
        // An empty value, as an empty shell variable gives, would select every record or name
        // no file: every option's value has to say something.
        // A SOURCE may be empty: the current folder, as ever.
        if (option != '?' && option != ':' && option != kOperand && optarg != nullptr &&
            *optarg == '\0') {
            report(messages::kEmptyValue, option_typed(argv, option).c_str());
            *status = usage_failed();
            return false;
        }
        switch (option) {
            case 'f':
                options->format_given = true;
                if (!read_format(optarg, &options->format)) {
                    report(messages::kUnknownFormat, optarg,
                           have_sqlite() ? messages::kFormatNames
                                         : messages::kFormatNamesWithoutSqlite);
                    *status = usage_failed();
                    return false;
                }
                break;
            case 'o': options->output = std::strcmp(optarg, "-") == 0 ? "" : optarg; break;
            case kId:
                options->id = optarg;
                options->id_given = true;
                break;
            case kOperand:
                choice.path = optarg;
                options->sources.push_back(choice);
                choice = SourceArgument();
                break;
            case kFind: options->find = true; break;
            case kAll: options->all = true; break;
            case kPartition:
                if (!image::read_partition_number(optarg, &choice.partition)) {
                    report(messages::kBadPartition, optarg);
                    *status = usage_failed();
                    return false;
                }
                break;
            case kInside:
                choice.has_inside = true;
                choice.inside = optarg;
                break;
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
            case kColumnList:
                if (!read_columns(optarg, options)) {
                    *status = usage_failed();
                    return false;
                }
                break;
            case kNoHeader: options->no_header = true; break;
            case kSpreadsheet: options->spreadsheet = true; break;
            case 'z': options->null_paths = true; break;
            case 'q': options->quiet = true; break;
            case kHelp:
                *status = shown(*options,
                                std::string(messages::kUsageLine) + messages::kHelpIntroduction +
                                    (have_sqlite() ? messages::kHelpFormats
                                                   : messages::kHelpFormatsWithoutSqlite) +
                                    messages::kHelp +
                                    (image::available() ? messages::kImagesRead
                                                        : messages::kImagesNotRead) +
                                    messages::kHelpEnd + identity::kBugReportLine);
                return false;
            case kVersion: {
                char line[128];
                std::snprintf(line, sizeof line, identity::kVersionLineFormat,
                              messages::kProgramName, identity::kVersion);
                *status = shown(*options, std::string(line) + identity::kVersionNotice);
                return false;
            }
            default:
                // A long option's refusal has moved past its word; a short one's may not have.
                if (optopt == 0 || optopt >= kLongForm) {
                    report_long_option(argv[optind - 1]);
                } else if (option == ':') {
                    report(messages::kShortMissingArgument, optopt);
                } else {
                    report(messages::kInvalidOption, optopt);
                }
                *status = usage_failed();
                return false;
        }
    }
    // After "--" every argument is a SOURCE.
    while (optind < argc) {
        choice.path = argv[optind++];
        options->sources.push_back(choice);
        choice = SourceArgument();
    }
    if (!take_choice(choice, &options->sources)) {
        report("%s", messages::kChoiceWithoutSource);
        *status = usage_failed();
        return false;
    }
    if (!options->sources.empty()) options->folder = options->sources.front().path;
    return true;
}

}  // namespace exporter
