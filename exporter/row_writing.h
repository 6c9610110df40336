// What the row writers of the text formats share: a row's room, reserved once in the output,
// and the numbers, booleans and copied bytes put straight into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bytes/decimal.h"
#include "exporter/escaping.h"
#include "exporter/format.h"
#include "exporter/output.h"
#include "exporter/row.h"

namespace exporter {

// A text format's writer: its bytes go to an output, whose failure the caller reports.
class TextWriter : public FormatWriter {
  public:
    explicit TextWriter(Output* out) : out_(out) {}
    bool end(const ExportTotals&) override { return true; }
    std::string error() const override { return ""; }

  protected:
    Output* const out_;
};

inline char* put_bytes(char* at, const char* bytes, std::size_t length) {
    Output::copy(at, bytes, length);
    return at + length;
}

// The one integer writer, which the row's room leaves space for past the digits.
using bytes::put_signed;

inline char* put_boolean(char* at, bool value) {
    std::memcpy(at, value ? "true " : "false", 5);
    return at + (value ? 4 : 5);
}

// A whole row goes into room reserved once: every byte of its texts may become an escape, a
// text takes two quotes, and the numbers, stamps and keys stay within kRowFrame.
constexpr std::size_t kRowFrame = 1024;
constexpr std::size_t kMostRowBytes = kRowFrame + 4 * kMostEscapedBytes * kTextRoom +
                                      sizeof(ExportRow::raw) + kCopyStep;
static_assert(kMostRowBytes <= Output::kBufferSize, "a row fits in the output's buffer");
inline std::size_t row_room(const ExportRow& row) {
    return kRowFrame + kCopyStep + row.raw_length +
           kMostEscapedBytes * (row.directory.length + row.name.length + row.path.length +
                                row.description.length);
}

// Where a writer put the last two texts of a row: the path is then the directory's and the
// name's bytes as they were written, where they were written byte by byte (nothing in them
// that needs every byte looked at, and no quotes of their own).
class WrittenParts {
  public:
    char* put(char* at, const RowText& text, char* (*put_text)(char*, const RowText&)) {
        char* const end = put_text(at, text);
        earlier_ = last_;
        last_ = {at, static_cast<std::size_t>(end - at)};
        return end;
    }
    // Into the row's room, after both parts.
    char* put_joined(char* at) const {
        copy_steps(at, earlier_.start, earlier_.length);
        copy_steps(at + earlier_.length, last_.start, last_.length);
        return at + earlier_.length + last_.length;
    }
    bool earlier_ends_with(char c) const {
        return earlier_.length > 0 && earlier_.start[earlier_.length - 1] == c;
    }
    bool last_starts(bool (*test)(char)) const { return last_.length > 0 && test(last_.start[0]); }

  private:
    struct Span {
        const char* start;
        std::size_t length;
    };
    Span earlier_{}, last_{};
};

}  // namespace exporter
