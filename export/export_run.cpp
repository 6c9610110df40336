#include "export/export_run.h"

#include <cerrno>
#include <memory>
#include <string>

#include "export/format.h"
#include "export/messages.h"
#include "export/output.h"
#include "export/progress.h"
#include "export/row.h"
#include "export/selection.h"
#include "index/index_set.h"
#include "index/record_stream.h"
#include "console/code_page.h"
#include "dos/dos_limits.h"
#include "host/host.h"

namespace exporter {
namespace {

namespace layout = index_set::record_layout;

constexpr const char* kStandardOutputName = "standard output";

bool choose_code_page(const ExportOptions& options, std::string* name) {
    const char* setting = options.code_page.empty() ? host::get_environment(code_page::kVariable)
                                                    : options.code_page.c_str();
    if (setting == nullptr || *setting == '\0') setting = code_page::kDefault;
    // Bytes left as they are would not be UTF-8, which every format promises.
    if (std::string(setting) == code_page::kNone || !code_page::choose(setting, true)) {
        report(messages::kUnknownCodePage, setting);
        return false;
    }
    *name = code_page::chosen_name();
    return true;
}

bool check_format(const ExportOptions& options) {
    const bool to_file_only =
        options.format == Format::kSqlite || options.format == Format::kHtml;
    if (options.format == Format::kSqlite && !have_sqlite()) {
        report("%s", messages::kNoSqlite);
        return false;
    }
    if (to_file_only && options.output.empty()) {
        report(messages::kNeedsOutput, options.format == Format::kSqlite ? "sqlite" : "html");
        return false;
    }
    return true;
}

bool read_id(const std::string& given, std::string* id) {
    *id = given;
    for (char& c : *id) c = dos::dos_upper(c);
    if (!index_set::is_valid_id(id->c_str(), id->size())) {
        report(messages::kBadId, given.c_str());
        return false;
    }
    return true;
}

// The file index's path as the user will read it in a message: FOLDER as given, and the
// entry's own name, found without regard to case as the listing finds it.
std::string file_index_path(const std::string& folder, const std::string& id) {
    char name[dos::kDosNameSize];
    index_set::make_index_file_name(index_set::kFileIndexTemplate, id.c_str(), name);
    std::string found = name;
    host::find_entry(folder.empty() ? "." : folder, name, &found);
    return folder.empty() ? found : host::join(folder, found);
}

// The entry that `path` names: its folder, links resolved, and its own name; false when the
// folder does not exist.
bool find_entry_of(const std::string& path, std::string* folder, std::string* name) {
    const std::string absolute = host::make_absolute(path);
    *name = host::file_name(absolute);
    return host::real_path(absolute.substr(0, absolute.size() - name->size()), folder);
}

// Whether the export put in place as `output` would take the place of the file index at
// `path`. A link there is replaced itself, not the file it leads to, so entries are compared.
bool replaces_file_index(const std::string& output, const std::string& path) {
    std::string output_folder, output_name, index_folder, index_name;
    return !output.empty() && find_entry_of(output, &output_folder, &output_name) &&
           find_entry_of(path, &index_folder, &index_name) && output_folder == index_folder &&
           host::same_name(output_name, index_name);
}

// Whether `output` is a regular file (a link to one followed) or nothing yet: a device such
// as /dev/null, a pipe or a folder keeps its place. Opened to see, which waits on nothing; a
// file that may not be read counts as a file.
bool is_file_or_nothing(const std::string& output) {
    int handle = -1;
    const int error = host::open_read_only(output, &handle);
    if (error == 0) host::close_file(handle);
    return error != EINVAL;
}

void report_damage(const std::string& path, const index_set::RecordStream& stream) {
    const index_set::StreamDamage& damage = stream.damage();
    const long long number = stream.number();
    const long long offset = stream.offset();
    switch (damage.kind) {
        case index_set::StreamDamage::kCutLength:
            report_file(path, messages::kCutLength, number, offset, damage.got);
            break;
        case index_set::StreamDamage::kCutBody:
            report_file(path, messages::kCutBody, number, offset, unsigned{damage.length},
                        damage.got);
            break;
        case index_set::StreamDamage::kOverLong:
            report_file(path, messages::kOverLong, number, offset, unsigned{damage.length},
                        static_cast<unsigned>(layout::kMaxLength));
            break;
        default:
            report_file(path, messages::kReadError, number, offset, host::error_text(damage.error));
            break;
    }
}

// Where the export goes: standard output, or a temporary file beside the one asked for, put
// in its place only once it is whole.
class Destination {
  public:
    explicit Destination(const ExportOptions& options) : asked_(options.output) {}
    ~Destination() {
        if (handle_ >= 0 && !asked_.empty()) host::close_file(handle_);
        if (!temporary_.empty()) host::remove_file(temporary_);
    }
    bool open() {
        if (asked_.empty()) {
            handle_ = host::binary_standard_output();
            return true;
        }
        const int error = host::create_temporary(asked_, &temporary_, &handle_);
        if (error != 0) report_file(asked_, "%s", host::error_text(error));
        return error == 0;
    }
    int handle() const { return handle_; }
    const std::string& temporary() const { return temporary_; }
    std::string name() const { return asked_.empty() ? kStandardOutputName : asked_; }
    // The handle closed, for a writer that opens the file by its name itself.
    bool release() {
        const int error = host::close_file(handle_);
        handle_ = -1;
        return error == 0 || fail(error);
    }
    bool finish() {
        if (asked_.empty()) return true;
        if (handle_ >= 0 && !release()) return false;
        const int error = host::rename_file(temporary_, asked_);
        if (error != 0) return fail(error);
        temporary_.clear();
        return true;
    }
    bool fail(int error) {
        report_file(name(), "%s", host::error_text(error));
        return false;
    }

  private:
    std::string asked_;
    std::string temporary_;
    int handle_ = -1;
};

// The file index, closed on every way out of the export, so that runs in one process leave
// nothing open behind them.
class ClosedAtEnd {
  public:
    explicit ClosedAtEnd(int handle) : handle_(handle) {}
    ~ClosedAtEnd() { host::close_file(handle_); }
    ClosedAtEnd(const ClosedAtEnd&) = delete;
    ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;

  private:
    int handle_;
};

struct ShortRecords {
    long long count = 0;
    long long first_number = 0;
    long long first_offset = 0;
};

}  // namespace

int run_export(const ExportOptions& options) {
    ExportHead head;
    Selection selection;
    if (!choose_code_page(options, &head.code_page) || !check_format(options) ||
        !read_id(options.id, &head.index_id) || !make_selection(options, &selection)) {
        return usage_failed();
    }
    head.folder = options.folder.empty() ? "." : options.folder;
    head.title = options.title;
    head.raw = options.raw;
    head.directory = options.directory;
    head.subtree = options.subtree;
    head.pattern = options.pattern;
    head.statuses = options.statuses;
    head.today = selection.today;
    host::local_time(&head.exported_at);

    const std::string path = file_index_path(options.folder, head.index_id);
    int handle = -1;
    if (const int error = host::open_read_only(path, &handle)) {
        report_file(path, "%s", host::error_text(error));
        return kExitFailed;
    }
    const ClosedAtEnd file_index(handle);
    if (replaces_file_index(options.output, path)) {
        report(messages::kOutputIsFileIndex, options.output.c_str());
        return usage_failed();
    }
    if (!options.output.empty() && !is_file_or_nothing(options.output)) {
        report(messages::kOutputNotAFile, options.output.c_str());
        return usage_failed();
    }
    Destination destination(options);
    if (!destination.open()) return kExitFailed;

    std::unique_ptr<Output> output;
    std::unique_ptr<FormatWriter> writer;
    if (options.format == Format::kSqlite) {
        if (!destination.release()) return kExitFailed;
        writer = make_sqlite_writer(destination.temporary());
    } else {
        output = std::make_unique<Output>(destination.handle());
        writer = make_text_writer(options.format, output.get());
    }

    auto row = std::make_unique<ExportRow>();
    auto stream = std::make_unique<index_set::RecordStream>(handle);
    Progress progress(!options.quiet, host::file_size(handle));
    ExportTotals totals;
    ShortRecords short_records;
    int status = kExitComplete;
    bool written = writer->begin(head);
    index_set::StreamStep step = index_set::StreamStep::kEnd;
    while (written && (!output || output->error() == 0) &&
           (step = stream->next()) == index_set::StreamStep::kRecord) {
        ++totals.records;
        progress.update(totals.records, stream->bytes_read());
        const auto& record = *reinterpret_cast<const index_set::FileIndexRecord*>(stream->record());
        if (stream->length() < layout::kMinListedLength) {
            if (short_records.count++ == 0) {
                short_records.first_number = stream->number();
                short_records.first_offset = stream->offset();
            }
            continue;
        }
        listing::RecordStatus record_status;
        if (!is_selected(selection, record, &record_status)) continue;
        make_row(stream->record(), stream->number(), record_status.text, options.raw, row.get());
        written = writer->row(*row);
        ++totals.rows;
    }
    progress.finish();
    if (step == index_set::StreamStep::kDamaged) {
        report_damage(path, *stream);
        status = kExitFailed;
    }
    written = written && writer->end(totals);
    if (!written) {
        report_file(destination.name(), "%s", writer->error().c_str());
        return kExitFailed;
    }
    if (output && !output->flush()) {
        destination.fail(output->error());
        return kExitFailed;
    }
    writer.reset();
    if (!destination.finish()) return kExitFailed;
    if (short_records.count > 0) {
        report_file(path, messages::kShortRecords, short_records.count,
                    short_records.first_number, short_records.first_offset);
    }
    return status;
}

}  // namespace exporter
