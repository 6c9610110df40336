/*
 * Keeps one table with a row for each format and answers from it: lookup by value or by name, the
 * list of names, and the making of a writer. Each row's function picks from WriterPlace what its
 * writer needs, an Output or a file path, so make_writer treats all formats alike. The table is
 * built at the first call of formats() and is const from then on.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "exporter/format.h"

namespace exporter {
namespace {

std::unique_ptr<FormatWriter> make_delimited(const WriterPlace& place, Format format) {
    return make_delimited_writer(format, place.spreadsheet, place.output);
}

}  // namespace

const std::vector<FormatInfo>& formats() {
    // A static local, so the rows keep their addresses and the references and pointers handed out
    // below stay valid after the call.
    static const std::vector<FormatInfo> table = {
        {Format::kCsv, "csv", false,
         [](const WriterPlace& place) { return make_delimited(place, Format::kCsv); },
         "csv (the default)", nullptr},
        {Format::kTsv, "tsv", false,
         [](const WriterPlace& place) { return make_delimited(place, Format::kTsv); }, "tsv",
         nullptr},
        {Format::kJsonLines, "jsonl", false,
         [](const WriterPlace& place) { return make_json_lines_writer(place.output); }, "jsonl",
         nullptr},
        {Format::kJson, "json", false,
         [](const WriterPlace& place) { return make_json_writer(place.output); }, "json",
         nullptr},
        {Format::kSqlite, "sqlite", true,
         [](const WriterPlace& place) { return make_sqlite_writer(place.file); },
         "sqlite (a database)", have_sqlite() ? nullptr : "this build has no SQLite"},
        {Format::kHtml, "html", true,
         [](const WriterPlace& place) { return make_html_writer(place.output); }, "html",
         nullptr},
        {Format::kPaths, nullptr, false,
         [](const WriterPlace& place) { return make_paths_writer(place.output); }, nullptr,
         nullptr},
    };
    return table;
}

const FormatInfo& format_info(Format format) {
    for (const FormatInfo& info : formats()) {
        if (info.format == format) return info;
    }
    return formats().front();  // every Format has its row
}

const FormatInfo* find_format(const char* name) {
    for (const FormatInfo& info : formats()) {
        // The row of --null's paths has a null name, which strcmp must not get. The match is
        // exact: CSV in capitals finds nothing.
        if (info.name != nullptr && std::strcmp(info.name, name) == 0) return &info;
    }
    return nullptr;
}

std::vector<std::string> format_names(bool (*chosen)(const FormatInfo& info)) {
    std::vector<std::string> names;
    for (const FormatInfo& info : formats()) {
        if (info.name != nullptr && chosen(info)) names.push_back(info.name);
    }
    return names;
}

// The result is null for kSqlite in a build without SQLite, whose row says why in `lacking`.
std::unique_ptr<FormatWriter> make_writer(Format format, const WriterPlace& place) {
    return format_info(format).make(place);
}

}  // namespace exporter
