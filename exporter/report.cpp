/*
 * Formats failures and hands them to one sink shared by the whole process; hand_on() drops a
 * report while no sink is set.
 */
#include "exporter/report.h"

#include <cstdarg>
#include <cstdio>

#include "exporter/options.h"

namespace exporter {
namespace {

ReportSink sink = nullptr;

std::string formatted(const char* format, va_list arguments) {
    va_list copy;
    // Measuring uses up an argument list, so it runs on a copy and leaves the original for the
    // second pass.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // The limit counts the NUL, which lands on the string's own terminator: "abc" has length 3,
    // limit 4.
    if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, arguments);
    return text;
}

void hand_on(const Report& report) {
    if (sink) sink(report);
}

}  // namespace

ReportSink set_report_sink(ReportSink replacement) {
    const ReportSink replaced = sink;
    sink = replacement;
    return replaced;
}

std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Two items give "csv or tsv", a single one stands alone.
        if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}

void report(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Report failure;
    failure.reason = formatted(format, arguments);
    va_end(arguments);
    hand_on(failure);
}

void report_file(const std::string& file, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Report failure;
    failure.about_file = true;
    failure.file = file;
    failure.reason = formatted(format, arguments);
    va_end(arguments);
    hand_on(failure);
}

Outcome usage_failed() {
    Report hint;
    // Carries no text; read_options reports the reason first, so the hint follows it.
    hint.kind = Report::Kind::kUsageHint;
    hand_on(hint);
    return Outcome::kUsageError;
}

}  // namespace exporter
