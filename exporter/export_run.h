// One export from start to end: the options checked, the file index opened read-only, the
// selected records written by the chosen format, the output put in place.
#pragma once

#include "exporter/options.h"

namespace exporter {

Outcome run_export(const ExportOptions& options);
// --find: the index sets in the options' sources, listed in the format chosen.
Outcome run_find(const ExportOptions& options);

}  // namespace exporter
