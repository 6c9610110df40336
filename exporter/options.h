// The command line of quorvel-export, read with getopt_long.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "exporter/format.h"
#include "exporter/report.h"
#include "index_set/index_set.h"

namespace exporter {

// A source of records as the user named it: a folder that holds an index set, or a disk image,
// with the partition and the folder inside the image given before it.
struct SourceArgument {
    std::string path;
    int partition = -1;  // as --find numbers them; -1: not given
    bool has_inside = false;
    std::string inside;  // the folder inside the image
};

struct ExportOptions {
    Format format = Format::kCsv;
    std::string output;  // empty: standard output
    std::string folder;  // empty: the current folder; the first of `sources`
    std::vector<SourceArgument> sources;
    bool find = false;  // list the index sets found in the sources instead
    bool all = false;   // every index set found in an image, not the one named
    std::string id = index_set::kDefaultId;
    bool id_given = false;
    std::string directory;
    bool subtree = false;
    std::string pattern;
    bool show_active = false;
    bool show_deleted = false;
    bool show_expired = false;
    std::string statuses;  // as given
    std::string today;     // YYYY-MM-DD, empty for today
    std::string code_page;
    std::string title;  // the page's, empty for its own
    bool raw = false;
    bool quiet = false;
    // Indexes into kColumns in the order asked for; empty for every column.
    std::vector<std::size_t> columns;
    bool no_header = false;
    bool spreadsheet = false;
    bool null_paths = false;  // -z: the paths alone, each ended by NUL
    bool format_given = false;
    // Closed when the program started (then the null device): nothing written there arrives.
    bool standard_output_closed = false;
};

// true when the export is to run; otherwise *outcome says how the run ended (help and version
// shown, or a usage error reported).
bool read_options(int argc, char** argv, ExportOptions* options, Outcome* outcome);

// After a usage error's message: the line that points to --help reported; kUsageError.
Outcome usage_failed();

}  // namespace exporter
