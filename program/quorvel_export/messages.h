// program/quorvel_export/: quorvel-export's main and its messages, above the export's writers.
#pragma once

#include "exporter/report.h"

namespace program::quorvel_export {

// A report of the export on standard error: "quorvel-export: ", the file it is about and ": ",
// the reason, a line end; after a usage error, the line that points to --help.
void show_report(const exporter::Report& report);

}  // namespace program::quorvel_export
