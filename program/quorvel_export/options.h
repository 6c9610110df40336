// quorvel-export's command line, read with getopt_long from one table of its options.
#pragma once

#include "exporter/options.h"
#include "exporter/report.h"

namespace program::quorvel_export {

// true when the export is to run; otherwise *outcome says how the run ended (help and version
// shown, or a usage error reported).
bool read_options(int argc, char** argv, exporter::ExportOptions* options,
                  exporter::Outcome* outcome);

}  // namespace program::quorvel_export
