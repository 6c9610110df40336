// What the export has to say of a failure, handed to the program, which shows it: the export
// itself never writes a message. A report is made as the failure is met, so that it is shown
// in its place among the export's other output.
#pragma once

#include <string>
#include <vector>

namespace exporter {

// How a run of the export ended; the program gives each its exit status.
enum class Outcome {
    kComplete,
    kFailed,      // a source or the output failed, reported
    kUsageError,  // the command line refused, reported with the hint
};

struct Report {
    enum class Kind {
        kFailure,    // `reason`, about `file` when `about_file`
        kUsageHint,  // after a usage error's failure: where the usage is told
    };
    Kind kind = Kind::kFailure;
    bool about_file = false;
    std::string file;
    std::string reason;
};

// Where the reports go; the program sets its own before the run. The one it replaced is
// returned; with none, reports are dropped.
using ReportSink = void (*)(const Report& report);
ReportSink set_report_sink(ReportSink sink);

// mingw-w64 formats with a C99 printf of its own, while "printf" there names the Microsoft
// dialect, which lacks %zu; its headers name the dialect in use.
#if defined(__MINGW_PRINTF_FORMAT)
#define QUORVEL_PRINTF_LIKE(text, args) \
    __attribute__((format(__MINGW_PRINTF_FORMAT, text, args)))
#elif defined(__GNUC__)
#define QUORVEL_PRINTF_LIKE(text, args) __attribute__((format(printf, text, args)))
#else
#define QUORVEL_PRINTF_LIKE(text, args)
#endif

// Items as a message lists them: "csv, tsv or json".
std::string listed(const std::vector<std::string>& items);

// A failure, its reason made from `format`, a text of the export's own.
QUORVEL_PRINTF_LIKE(1, 2) void report(const char* format, ...);
// The same about `file`.
QUORVEL_PRINTF_LIKE(2, 3) void report_file(const std::string& file, const char* format, ...);

}  // namespace exporter
