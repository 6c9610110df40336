#include "program/quorvel_export/options.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exporter/columns.h"
#include "exporter/format.h"
#include "exporter/messages.h"
#include "host/host.h"
#include "identity/identity.h"
#include "image/image.h"
#include "program/quorvel_export/messages.h"

using exporter::ExportOptions;
using exporter::find_format;
using exporter::format_names;
using exporter::FormatInfo;
using exporter::formats;
using exporter::kColumnCount;
using exporter::kColumns;
using exporter::listed;
using exporter::Outcome;
using exporter::report;
using exporter::report_file;
using exporter::SourceArgument;
using exporter::usage_failed;

namespace program::quorvel_export {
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

// Each option of the command line, in the help's order: getopt_long's tables and the help
// are made from these rows.
struct OptionRow {
    const char* name;      // the long form
    int key;               // the short form's letter, or a LongOnly key where it has none
    const char* argument;  // its value's name in the help; nullptr: it takes none
    // The help's words, broken where its lines end; nullptr for --format's, which the table of
    // formats makes.
    const char* help;
};
constexpr OptionRow kOptionRows[] = {
    {"format", 'f', "FORMAT",
     nullptr},
    {"output", 'o', "FILE",
     "write FILE, which appears only once it is complete;\n"
     "without it, or as -, standard output (not sqlite\n"
     "or html)"},
    {"id", kId, "XXX",
     "the index set's three-character ID (default VEX)"},
    {"directory", 'd', "DIR",
     "only the files of the DOS directory DIR (C:\\WP)"},
    {"subtree", 's', nullptr,
     "with --directory, also the directories below it"},
    {"pattern", 'p', "PATTERN",
     "only names that fit PATTERN as the listing matches\n"
     "them (*.DOC, ~KEY, ;FORM, !LETTERS, ^TEXT)"},
    {"status", kStatus, "LIST",
     "only files of these statuses, a union: active,\n"
     "deleted, expired, separated by commas"},
    {"today", kToday, "YYYY-MM-DD",
     "the day that expiry is judged against (default today)"},
    {"codepage", kCodePage, "CP",
     "the archive's code page: 437, 850, 852, 858, 866, or\n"
     "none for texts as stored (default QUORVEL_CODEPAGE,\n"
     "else 437)"},
    {"raw", kRaw, nullptr,
     "add each record's bytes, in hex"},
    {"title", kTitle, "TEXT",
     "the html page's title (default: Archive catalogue)"},
    {"columns", kColumnList, "LIST",
     "only these columns, in this order, separated by\n"
     "commas (record,path,file_size; not for html)"},
    {"no-header", kNoHeader, nullptr,
     "csv and tsv: no line of column names"},
    {"spreadsheet", kSpreadsheet, nullptr,
     "csv and tsv for a spreadsheet: a byte-order mark,\n"
     "CR LF, and a leading ' on every text that a\n"
     "spreadsheet would take for a formula"},
    {"null", 'z', nullptr,
     "the paths alone, each ended by NUL (for xargs -0)"},
    {"quiet", 'q', nullptr,
     "no progress on standard error"},
    {"find", kFind, nullptr,
     "list the index sets of any ID in each SOURCE (every\n"
     "partition of an image, every folder below a\n"
     "folder) as csv, tsv, jsonl or json"},
    {"partition", kPartition, "N",
     "the SOURCE after it is an image: its partition N,\n"
     "as --find numbers them (0: an image without one)"},
    {"inside", kInside, "FOLDER",
     "the SOURCE after it is an image: the index set in\n"
     "FOLDER inside it (/VEX or \\VEX; any case)"},
    {"all", kAll, nullptr,
     "every index set found in each image SOURCE"},
    {"help", kHelp, nullptr,
     "display this help and exit"},
    {"version", kVersion, nullptr,
     "output version information and exit"},
};

bool has_short_form(const OptionRow& row) {
    return row.key < kLongForm;
}

const std::vector<option>& long_options() {
    static const std::vector<option> table = [] {
        std::vector<option> made;
        for (const OptionRow& row : kOptionRows) {
            made.push_back({row.name, row.argument ? required_argument : no_argument, nullptr,
                            has_short_form(row) ? kLongForm | row.key : row.key});
        }
        made.push_back({nullptr, 0, nullptr, 0});
        return made;
    }();
    return table;
}

// The leading dash: each SOURCE comes in its place among the options, so that a --partition or
// --inside before it is its own; the colon: a missing argument is told apart from an unknown
// option.
const std::string& short_options() {
    static const std::string letters = [] {
        std::string made = "-:";
        for (const OptionRow& row : kOptionRows) {
            if (!has_short_form(row)) continue;
            made += static_cast<char>(row.key);
            if (row.argument) made += ':';
        }
        return made;
    }();
    return letters;
}

// A long option refused, as the user typed it ("--ra=1"): said the way glibc's getopt says it.
void report_long_option(const char* typed) {
    const char* const equals = std::strchr(typed, '=');
    const std::string name(typed + 2, equals ? static_cast<std::size_t>(equals - typed - 2)
                                             : std::strlen(typed + 2));
    const std::string shown = "--" + name;
    std::vector<const option*> found;
    for (const option* known = long_options().data(); known->name != nullptr; ++known) {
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

// Help lines are under 80 columns; an option's text starts in column 26, and where it goes on,
// in column 28.
constexpr std::size_t kHelpWidth = 79;
constexpr std::size_t kHelpStart = 26;
constexpr std::size_t kHelpContinued = 28;

// `text` after `start` (an option's names, padded), its words on as few lines as fit.
std::string help_lines(const std::string& start, const std::string& text) {
    std::string lines = start;
    std::size_t column = start.size();
    bool line_empty = true;
    std::size_t word_start = 0;
    while (word_start < text.size()) {
        std::size_t word_end = text.find(' ', word_start);
        if (word_end == std::string::npos) word_end = text.size();
        const std::size_t length = word_end - word_start;
        if (!line_empty && column + 1 + length > kHelpWidth) {
            lines += '\n' + std::string(kHelpContinued, ' ');
            column = kHelpContinued;
            line_empty = true;
        }
        if (!line_empty) {
            lines += ' ';
            ++column;
        }
        lines.append(text, word_start, length);
        column += length;
        line_empty = false;
        word_start = word_end + 1;
    }
    return lines + '\n';
}

bool available(const FormatInfo& info) {
    return info.lacking == nullptr;
}

// --format's help after its names: the formats this build writes, then those it lacks and why.
std::string format_help(const std::string& names) {
    std::vector<std::string> words;
    std::string lacking;
    char note[128];
    for (const FormatInfo& info : formats()) {
        if (info.name == nullptr) continue;
        if (available(info)) {
            words.push_back(info.help);
        } else {
            std::snprintf(note, sizeof note, messages::kFormatLacking, info.name, info.lacking);
            lacking += note;
        }
    }
    return help_lines(names, listed(words) + lacking);
}

// Each option's names, then its help from the column where the help starts.
std::string options_help() {
    std::string help;
    for (const OptionRow& row : kOptionRows) {
        std::string names = has_short_form(row)
                                ? std::string("  -") + static_cast<char>(row.key) + ", --"
                                : std::string("      --");
        names += row.name;
        if (row.argument) names += std::string("=") + row.argument;
        names.resize(std::max(names.size() + 2, kHelpStart), ' ');
        if (row.help == nullptr) {
            help += format_help(names);
            continue;
        }
        help += names;
        for (const char* c = row.help; *c != '\0'; ++c) {
            help += *c;
            if (*c == '\n') help.append(kHelpContinued, ' ');
        }
        help += '\n';
    }
    return help + '\n';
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

// The help or the version on standard output: kFailed when it did not arrive.
Outcome shown(const ExportOptions& options, const std::string& text) {
    const int error = options.standard_output_closed
                          ? EBADF
                          : host::write_output(text.data(), text.size());
    if (error == 0) return Outcome::kComplete;
    report_file(exporter::messages::kStandardOutput, "%s", host::error_text(error));
    return Outcome::kFailed;
}

}  // namespace

bool read_options(int argc, char** argv, ExportOptions* options, Outcome* status) {
    opterr = 0;
    // 0, not 1: getopt starts afresh, also after a reading that stopped inside a group of short
    // options, whose rest it would otherwise take up again (glibc and mingw-w64 alike).
    optind = 0;
    int option = 0;
    SourceArgument choice;
    while ((option = getopt_long(argc, argv, short_options().c_str(), long_options().data(),
                                 nullptr)) != -1) {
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
                if (const FormatInfo* named = find_format(optarg)) {
                    options->format = named->format;
                } else {
                    report(messages::kUnknownFormat, optarg,
                           listed(format_names(available)).c_str());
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
                                    options_help() +
                                    (image::available() ? messages::kImagesRead
                                                        : messages::kImagesNotRead) +
                                    messages::kHelpEnd + identity::kBugReportLine);
                return false;
            case kVersion: {
                char line[128];
                std::snprintf(line, sizeof line, identity::kVersionLineFormat,
                              exporter::messages::kProgramName, identity::kVersion);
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

}  // namespace program::quorvel_export
