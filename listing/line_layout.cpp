/*
 * Builds one constant LineLayout per column list at compile time and picks one by the format
 * switches.
 */
#include "listing/line_layout.h"

#include <iterator>

#include "listing/line_writer.h"

namespace listing {
namespace {

using namespace line_writer;

template <const auto& Columns>
constexpr LineLayout layout_of() {
    // The four writers share one type, so swapping two would still compile; the order is that of
    // LineLayout's fields.
    return {Columns,
            std::size(Columns),
            write_layout<Columns, Shown::kAsStored>,
            write_layout<Columns, Shown::kPrintable>,
            write_layout<Columns, Shown::kConverted>,
            write_printable_converted<Columns>};
}
template <const auto& Columns>
constexpr LineLayout kLayoutOf = layout_of<Columns>();

}  // namespace

const LineLayout& layout_for(const ListingSwitches& switches) {
    // Without the stated return type the lambda would return a copy, gone once layout_for returns.
    return line_writer::with_layout_columns(switches, [](auto columns) -> const LineLayout& {
        return kLayoutOf<decltype(columns)::kColumns>;
    });
}

}  // namespace listing
