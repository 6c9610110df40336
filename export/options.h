// The command line of quorvel-export, read with getopt_long.
#pragma once

#include <string>

#include "export/format.h"
#include "index/index_set.h"

namespace exporter {

constexpr int kExitComplete = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct ExportOptions {
    Format format = Format::kCsv;
    std::string output;  // empty: standard output
    std::string folder;  // empty: the current folder
    std::string id = index_set::kDefaultId;
    std::string directory;
    bool subtree = false;
    std::string pattern;
    bool show_active = false;
    bool show_deleted = false;
    bool show_expired = false;
    std::string statuses;  // as given
    std::string today;     // YYYY-MM-DD, empty for today
    std::string code_page;
    bool raw = false;
    bool quiet = false;
};

// true when the export is to run; otherwise *status is the program's exit status (help and
// version shown, or a usage error reported).
bool read_options(int argc, char** argv, ExportOptions* options, int* status);

// After a usage error's message: the line that points to --help; the status to exit with.
int usage_failed();

// "program: " and the text on standard error, then a line end.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void report(const char* format, ...);
// "program: file: " and the text.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void report_file(const std::string& file, const char* format, ...);

}  // namespace exporter
