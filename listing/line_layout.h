// The three line layouts as data, and the code that builds a line from them straight into the
// output: no format string is read per line. A layout is a list of columns, each a field of
// the record with its width, side and greatest length; change a layout here and only here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "listing/record_view.h"
#include "listing/request.h"

namespace listing {

enum class LineField : std::uint8_t {
    kNameColumn,
    kFileSize,
    kCompressedSize,
    kFileDate,
    kFileTime,
    kArchiveDate,
    kArchiveTime,
    kStatus,
    kDirectory,
    kDescription,
};

struct LineColumn {
    LineField field;
    std::uint8_t blanks_before;
    std::uint8_t width;  // at least this many characters, filled with blanks
    bool left;           // the blanks after the text, not before it
    std::uint8_t most;   // at most this many characters of the text; 0: all of it
};

// A line's writer: the listable record's bytes, its length word first, a status text that is
// readable for a word's bytes (bytes::Word), NULs after its `status_length` characters, and
// the end of the bytes that may be read from the record on (at least the record's end: a text
// is read further in one stroke where it may be); see write_line.
using LineWriter = std::size_t (*)(const unsigned char* record, const char* status_text,
                                   std::size_t status_length, const unsigned char* readable,
                                   char* out);

// How a line's record texts reach the host: as stored, or converted out of the code page; to
// a terminal, as it is to get them (console::put_printable), or as they are.
enum class LineForm { kAsStored, kPrintable, kConverted, kPrintableConverted };

struct LineLayout {
    const LineColumn* columns;
    std::size_t count;
    // The writers made from these columns, one for each LineForm.
    LineWriter write;
    LineWriter write_printable;
    LineWriter write_converted;
    LineWriter write_printable_converted;

    LineWriter writer(LineForm form) const {
        switch (form) {
            case LineForm::kAsStored:
                return write;
            case LineForm::kPrintable:
                return write_printable;
            case LineForm::kConverted:
                return write_converted;
            case LineForm::kPrintableConverted:
                return write_printable_converted;
        }
        return write;
    }
};

// The layout of the one format flag that is on.
const LineLayout& layout_for(const ListingSwitches& switches);

// The longest line any layout makes, its line end included, in the code page and converted.
constexpr std::size_t kLongestLine = 160;
constexpr std::size_t kLongestHostLine = 3 * kLongestLine;

// Writes the line of the listable record whose bytes (length word first) lie at `record`,
// with `status_text` (`status_length` characters, readable for a word with NULs after them),
// ending with '\n', into `out` (kLongestLine bytes, kLongestHostLine where converted) and
// returns its length; `readable` as for LineWriter. With `printable`, the record's texts are
// written as a terminal is to get them (console::put_printable): their controls as '?'.
inline std::size_t write_line(const LineLayout& layout, const unsigned char* record,
                              const char* status_text, std::size_t status_length,
                              const unsigned char* readable, LineForm form, char* out) {
    return layout.writer(form)(record, status_text, status_length, readable, out);
}
inline std::size_t write_line(const LineLayout& layout, const unsigned char* record,
                              const char* status_text, std::size_t status_length,
                              bool printable, char* out) {
    const unsigned char* readable = record + index_set::record_layout::kLengthSize +
                                    index_set::get_u16(record);
    return write_line(layout, record, status_text, status_length, readable,
                      printable ? LineForm::kPrintable : LineForm::kAsStored, out);
}
// The same with the status as derive_status gives it.
inline std::size_t write_line(const LineLayout& layout, const unsigned char* record,
                              const RecordStatus& status, bool printable, char* out) {
    return write_line(layout, record, status.text, status.length, printable, out);
}
inline std::size_t write_line(const LineLayout& layout, const unsigned char* record,
                              const RecordStatus& status, const unsigned char* readable,
                              LineForm form, char* out) {
    return write_line(layout, record, status.text, status.length, readable, form, out);
}

}  // namespace listing
