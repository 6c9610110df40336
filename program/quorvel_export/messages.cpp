#include "program/quorvel_export/messages.h"

#include <string>

#include "code_page/code_page.h"
#include "console/console.h"
#include "exporter/messages.h"
#include "host/host.h"

namespace program::quorvel_export {
namespace {

void write_diagnostic(const std::string& text) {
    host::write_diagnostic(text.data(), text.size());
}

}  // namespace

// A message names files and repeats values from outside: their control bytes are shown as the
// listing shows them on a terminal, so that no name can drive the terminal of whoever reads it.
void show_report(const exporter::Report& report) {
    if (report.kind == exporter::Report::Kind::kUsageHint) {
        write_diagnostic(messages::kTryHelp);
        return;
    }
    std::string text = std::string(exporter::messages::kProgramName) + ": ";
    if (report.about_file) text += report.file + ": ";
    text += report.reason;
    console::put_printable(text.data(), text.size(), &text[0],
                           code_page::OutputForm::kUtf8AsStored);
    write_diagnostic(text + "\n");
}

}  // namespace program::quorvel_export
