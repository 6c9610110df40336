// quorvel-export writes the records of an index set for the host's own tools.
#include <string>
#include <vector>

#include "exporter/export_run.h"
#include "exporter/options.h"
#include "exporter/report.h"
#include "host/host.h"
#include "program/quorvel_export/exit_status.h"
#include "program/quorvel_export/messages.h"

int main(int argc, char** argv) {
    // Set before anything that may report, so that a refusal while the options are read is shown.
    exporter::set_report_sink(program::quorvel_export::show_report);
    const int closed = host::calls().secure_standard_streams();
    std::vector<std::string> arguments = host::arguments(argc, argv);
    std::vector<char*> pointers;
    // The pointers reach into the strings of `arguments`, which must not be resized or moved while
    // they are in use; the null added after them is not counted in the size passed on.
    for (std::string& argument : arguments) pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    exporter::ExportOptions options;
    options.standard_output_closed = closed & host::closed_stream_bit(1);
    exporter::Outcome outcome = exporter::Outcome::kComplete;
    // When read_options returns false nothing is exported, and the outcome as it left it gives the
    // exit status.
    if (exporter::read_options(static_cast<int>(arguments.size()), pointers.data(), &options,
                               &outcome)) {
        outcome = exporter::run_export(options);
    }
    return program::quorvel_export::exit_status(outcome);
}
