// The plain rows of CSV, TSV, JSON Lines and JSON, put straight from the record, against the
// same records made into rows and written field by field: texts of every length around the
// steps of sixteen bytes, each with what the format minds at each place, and every packed date
// and time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exporter/columns.h"
#include "exporter/format.h"
#include "exporter/output.h"
#include "exporter/row.h"
#include "host/host.h"
#include "index_set/record.h"
#include "listing/record_view.h"

namespace {

namespace layout = index_set::record_layout;

std::map<int, std::string> written;

int keep_written(int handle, const char* bytes, std::size_t count) {
    written[handle].append(bytes, count);
    return 0;
}

// A record's texts: the name field's, the directory and the description (none where it is
// nullptr).
struct Texts {
    std::string name;
    std::string directory;
    const char* description;
};

std::vector<unsigned char> record_of(const Texts& texts, std::uint32_t seed) {
    std::vector<unsigned char> bytes(layout::kDirectory, 0);
    std::memcpy(bytes.data() + layout::kName, texts.name.data(),
                std::min(texts.name.size(), layout::kNameSize));
    bytes[layout::kStatus] = seed % 3 == 0 ? layout::kDeletedStatus : 'A';
    index_set::put_u32(bytes.data() + layout::kFileStamp, seed * 2654435761u);
    index_set::put_u32(bytes.data() + layout::kFileSize, seed * 40503u);
    index_set::put_u32(bytes.data() + layout::kCompressedSize, seed % 1000);
    index_set::put_u32(bytes.data() + layout::kArchiveStamp,
                       (seed << 16) | (seed * 7919u & 0xffff));
    index_set::put_u16(bytes.data() + layout::kExpiryDate, static_cast<std::uint16_t>(seed));
    bytes.insert(bytes.end(), texts.directory.begin(), texts.directory.end());
    if (texts.description != nullptr) {
        bytes.push_back('\0');
        bytes.insert(bytes.end(), texts.description,
                     texts.description + std::strlen(texts.description));
    }
    index_set::put_u16(bytes.data(),
                       static_cast<std::uint16_t>(bytes.size() - layout::kLengthSize));
    return bytes;
}

using MakeWriter = std::unique_ptr<exporter::FormatWriter> (*)(exporter::Output*);

// Each record written both ways by writers that `make` makes, through outputs of their own.
class BothWays {
  public:
    explicit BothWays(MakeWriter make)
        : replaced_(host::replace_calls(with_writes())), straight_(kStraight), made_(kMade) {
        exporter::ExportHead head;
        for (std::size_t c = 0; c < exporter::column_count(false); ++c) head.columns.push_back(c);
        head.header = false;
        straight_writer_ = make(&straight_);
        made_writer_ = make(&made_);
        straight_writer_->begin(head);
        made_writer_->begin(head);
    }
    ~BothWays() { host::replace_calls(replaced_); }
    // The row each way; the record lies with other bytes after it, as in the read-ahead, or
    // at the end of what may be read.
    void write(const std::vector<unsigned char>& record, std::int64_t number, bool lies_within) {
        std::vector<unsigned char> held(record);
        held.resize(record.size() + exporter::kCopyStep, lies_within ? 'n' : '\\');
        const listing::RecordStatus status = listing::derive_status(
            held[layout::kStatus], index_set::get_u16(held.data() + layout::kExpiryDate), 0x3000);
        straight_writer_->record(held.data(), number, status, false, &row_,
                                 lies_within ? held.data() + held.size() : nullptr);
        exporter::make_row(held.data(), number, status, false, &row_);
        made_writer_->row(row_);
    }
    void expect_alike(const std::string& what) {
        straight_.flush();
        made_.flush();
        EXPECT_EQ(written[kStraight], written[kMade]) << what;
        written.clear();
    }

  private:
    static constexpr int kStraight = 1, kMade = 2;
    static host::Calls with_writes() {
        host::Calls calls = host::calls();
        calls.write_file = keep_written;
        return calls;
    }
    host::Calls replaced_;
    exporter::Output straight_, made_;
    std::unique_ptr<exporter::FormatWriter> straight_writer_, made_writer_;
    exporter::ExportRow row_{};
};

// What the formats mind, and what they do not, at each place of each text.
constexpr const char* kMinded[] = {",",   "\"",  "\x01", "\x7f", "\x80", "\xc3\xa9", "\\n", "\\t",
                                   "\\u", "\\r", "\\\\", "\\N",  "\t",   "\r\n",     "n",   "u"};

std::unique_ptr<exporter::FormatWriter> make_csv(exporter::Output* out) {
    return exporter::make_delimited_writer(exporter::Format::kCsv, false, out);
}
std::unique_ptr<exporter::FormatWriter> make_tsv(exporter::Output* out) {
    return exporter::make_delimited_writer(exporter::Format::kTsv, false, out);
}

TEST(PlainRows, APlainRowPutStraightIsTheRowMadeAndWritten) {
    const std::pair<const char*, MakeWriter> formats[] = {
        {"csv", make_csv},
        {"tsv", make_tsv},
        {"jsonl", exporter::make_json_lines_writer},
        {"json", exporter::make_json_writer}};
    for (const auto& [name, make] : formats) {
        SCOPED_TRACE(name);
        BothWays both(make);
        std::uint32_t seed = 1;
        for (std::size_t length = 0; length <= 40; ++length) {
            const std::string plain(length, 'D');
            for (std::size_t at = 0; at <= length; ++at) {
                for (const char* minded : kMinded) {
                    std::string text = plain;
                    text.insert(at, minded);
                    for (const Texts& texts :
                         {Texts{"NAME.TXT", text, "plain"}, Texts{text, "C:\\D\\", "plain"},
                          Texts{"NAME.TXT", "C:\\", text.c_str()},
                          Texts{"A.B", "C:\\X\\" + text, nullptr}}) {
                        for (const bool lies_within : {true, false}) {
                            const std::uint32_t number = seed++;
                            both.write(record_of(texts, number), number, lies_within);
                        }
                    }
                }
            }
            both.expect_alike("texts of " + std::to_string(length));
        }
        // The path's join: a name that begins with an escape's letter after the directory's
        // backslash; a name that fills its field; a description to the record's end.
        for (const Texts& texts : {Texts{"nAME", "C:\\D\\", "x"}, Texts{"tAME", "C:\\D", "x"},
                                   Texts{"ABCDEFGH.IJKLM", "C:\\", "x"}, Texts{"A", "C:\\", ""}}) {
            const std::uint32_t number = seed++;
            both.write(record_of(texts, number), number, true);
        }
        both.expect_alike("joins");
        // Every packed date and time, in the stamps and the expiry date.
        for (std::uint32_t stamp = 0; stamp <= 0xffff; ++stamp) {
            both.write(record_of({"NAME.TXT", "C:\\D\\", "x"}, stamp), stamp, true);
        }
        both.expect_alike("stamps");
    }
}

}  // namespace
