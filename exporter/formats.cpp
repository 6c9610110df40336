#include <memory>

#include "exporter/format.h"

namespace exporter {

std::unique_ptr<FormatWriter> make_text_writer(Format format, bool spreadsheet, Output* output) {
    switch (format) {
        case Format::kCsv:
        case Format::kTsv: return make_delimited_writer(format, spreadsheet, output);
        case Format::kPaths: return make_paths_writer(output);
        case Format::kJsonLines: return make_json_lines_writer(output);
        case Format::kJson: return make_json_writer(output);
        case Format::kHtml: return make_html_writer(output);
        default: return nullptr;
    }
}

}  // namespace exporter
