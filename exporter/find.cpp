// quorvel-export --find: the index sets of any ID in each source, a line each.
#include <memory>
#include <string>
#include <vector>

#include "exporter/export_run.h"
#include "exporter/format.h"
#include "exporter/json_text.h"
#include "exporter/messages.h"
#include "exporter/options.h"
#include "exporter/output.h"
#include "exporter/sources.h"
#include "code_page/code_page.h"
#include "host/host.h"

namespace exporter {
namespace {

// One column of the listing: its key, which is also its header text, and whether JSON writes the
// value bare instead of as a quoted string.
struct Field {
    const char* name;
    bool number;
};
// The order here is the order of the output's columns. line_of fills its values and tests its
// indexes by position, so a column added or moved here must change there too.
constexpr Field kFields[] = {
    {"source", false},      {"partition", true}, {"start", true},   {"partition_type", false},
    {"file_system", false}, {"folder", false},   {"id", false},     {"records", true},
    {"file_index_size", true},
};
constexpr std::size_t kFieldCount = sizeof kFields / sizeof kFields[0];

struct Line {
    std::string values[kFieldCount];
    bool present[kFieldCount];
};

Line line_of(const FoundSet& set, std::int64_t records, std::int64_t size) {
    Line line;
    const std::string values[kFieldCount] = {
        set.source,        std::to_string(set.partition), std::to_string(set.start),
        set.partition_type, set.file_system,              set.folder,
        set.id,            std::to_string(records),       std::to_string(size)};
    // Indexes 1 to 4 are partition, start, partition_type and file_system, so the CSV line of a
    // host folder begins source,,,,,folder.
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        // A host's names may be any bytes; every format's texts are UTF-8.
        line.values[i] = kFields[i].number ? values[i] : code_page::valid_utf8(values[i]);
        // A folder on the host has no partition.
        line.present[i] = set.in_image || (i < 1 || i > 4);
    }
    return line;
}

// JSON's separator goes before each object, since it isn't known yet whether another follows;
// `first` picks the opening bracket instead, and run_find writes the closing one.
void put_line(Format format, const Line& line, bool first, Output* out) {
    if (format == Format::kCsv || format == Format::kTsv) {
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            if (i > 0) out->put(format == Format::kCsv ? ',' : '\t');
            // The separator is already out by now, so an absent value leaves an empty field and
            // the later columns keep their places.
            if (!line.present[i]) continue;
            put_delimited_text(out, format, line.values[i].data(), line.values[i].size());
        }
        out->write(format == Format::kCsv ? "\r\n" : "\n");
        return;
    }
    if (format == Format::kJson) out->write(first ? "[\n" : ",\n");
    out->put('{');
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (i > 0) out->put(',');
        put_json_string(out, kFields[i].name, std::char_traits<char>::length(kFields[i].name));
        out->put(':');
        if (!line.present[i]) {
            out->write("null");
        } else if (kFields[i].number) {
            out->write(line.values[i].data(), line.values[i].size());
        } else {
            put_json_string(out, line.values[i].data(), line.values[i].size());
        }
    }
    out->put('}');
    if (format == Format::kJsonLines) out->put('\n');
}

}  // namespace

Outcome run_find(const ExportOptions& options) {
    const Format format = options.format;
    // Both usage checks come before the Output is made, so a refused call begins no listing.
    if (format_info(format).to_file_only) {
        report(messages::kFindFormat,
               listed(format_names([](const FormatInfo& info) { return !info.to_file_only; }))
                   .c_str());
        return usage_failed();
    }
    if (!options.output.empty()) {
        report("%s", messages::kFindToOutput);
        return usage_failed();
    }
    auto out = std::make_unique<Output>(host::binary_standard_output());
    if (format == Format::kCsv || format == Format::kTsv) {
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            if (i > 0) out->put(format == Format::kCsv ? ',' : '\t');
            out->write(kFields[i].name);
        }
        out->write(format == Format::kCsv ? "\r\n" : "\n");
    }
    Outcome status = Outcome::kComplete;
    bool first = true;
    // A copy, as options is const: with no source given, the loop runs once with a default
    // SourceArgument.
    std::vector<SourceArgument> sources = options.sources;
    if (sources.empty()) sources.emplace_back();
    for (const SourceArgument& argument : sources) {
        std::unique_ptr<image::Image> opened;
        std::vector<FoundSet> found;
        // A failure marks the outcome but doesn't end the run: the sets in `found` and the later
        // sources are still listed.
        if (!find_sets(argument.path, &opened, &found)) status = Outcome::kFailed;
        for (const FoundSet& set : found) {
            // A negative partition takes every set; 2, for example, skips a set in partition 1.
            if (argument.partition >= 0 && set.partition != argument.partition) continue;
            std::unique_ptr<index_set::Source> source;
            int handle = -1;
            if (set.in_image) {
                source = open_found_set(*opened, set);
            } else if (const int error =
                           host::open_read_only(file_index_place(set), &handle)) {
                report_file(file_index_place(set), "%s", host::error_text(error));
            } else {
                source =
                    std::make_unique<index_set::HandleSource>(handle, index_set::kHostHandle);
            }
            // Null after either way of opening failed: the set gets no line, and the listing goes
            // on with the next one.
            if (!source) {
                status = Outcome::kFailed;
                continue;
            }
            bool damaged = false;
            const std::int64_t records = count_records(*source, file_index_place(set), &damaged);
            // Damage fails the outcome, yet the line is still written, with the count that
            // count_records returned.
            if (damaged) status = Outcome::kFailed;
            put_line(format, line_of(set, records, source->size()), first, out.get());
            // Cleared only once a line is written, so that a skipped set cannot make the JSON
            // start with a comma.
            first = false;
            // Closed after the last read through source; handle is still -1 for a set inside an
            // image.
            if (handle >= 0) host::close_file(handle);
        }
    }
    // If no line was written, neither was the opening bracket, so the whole empty array goes out
    // here.
    if (format == Format::kJson) out->write(first ? "[]\n" : "\n]\n");
    // A failed flush overrides whatever status the sources gave.
    if (!out->flush()) {
        report_file("standard output", "%s", host::error_text(out->error()));
        return Outcome::kFailed;
    }
    return status;
}

}  // namespace exporter
