#include "exporter/export_run.h"

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "bytes/inlining.h"
#include "exporter/columns.h"
#include "exporter/format.h"
#include "exporter/messages.h"
#include "exporter/output.h"
#include "exporter/progress.h"
#include "exporter/row.h"
#include "exporter/selection.h"
#include "exporter/sources.h"
#include "index_set/index_set.h"
#include "index_set/record_reader.h"
#include "index_set/source.h"
#include "code_page/code_page.h"
#include "dos/dos_limits.h"
#include "host/host.h"
#include "image/image.h"

namespace exporter {
namespace {

namespace layout = index_set::record_layout;

bool choose_code_page(const ExportOptions& options, std::string* name) {
    const bool from_variable = options.code_page.empty();
    const char* setting =
        from_variable ? host::get_environment(code_page::kVariable) : options.code_page.c_str();
    if (setting == nullptr || *setting == '\0') setting = code_page::kDefault;
    if (!code_page::choose(setting, true)) {
        if (from_variable) {
            report(messages::kUnknownCodePageVariable, code_page::kVariable, setting,
                   code_page::known_names());
        } else {
            report(messages::kUnknownCodePage, setting, code_page::known_names());
        }
        return false;
    }
    *name = code_page::chosen_name();
    return true;
}

// The options that shape a format, each where it applies.
bool check_shape(const ExportOptions& options) {
    if (options.null_paths) {
        if (options.format_given || !options.columns.empty() || options.no_header ||
            options.spreadsheet) {
            report("%s", messages::kNullAlone);
            return false;
        }
        return true;
    }
    const bool delimited = options.format == Format::kCsv || options.format == Format::kTsv;
    for (const auto& [given, name] : {std::pair<bool, const char*>{options.spreadsheet, "--spreadsheet"},
                                      {options.no_header, "--no-header"}}) {
        if (given && !delimited) {
            report(messages::kDelimitedOnly, name);
            return false;
        }
    }
    if (!options.columns.empty() && options.format == Format::kHtml) {
        report("%s", messages::kColumnsNotForHtml);
        return false;
    }
    return true;
}

// Every column in the table's order, or those asked for; a chosen raw column needs the
// record's bytes.
void choose_columns(const ExportOptions& options, ExportHead* head) {
    head->raw = options.raw;
    head->columns = options.columns;
    if (head->columns.empty()) {
        for (std::size_t c = 0; c < column_count(options.raw); ++c) head->columns.push_back(c);
    }
    for (const std::size_t c : head->columns) head->raw = head->raw || c == kRawColumn;
}

bool check_format(const ExportOptions& options) {
    const FormatInfo& format = format_info(options.format);
    if (format.lacking != nullptr) {
        report(messages::kFormatNotAvailable, format.lacking, format.name);
        return false;
    }
    if (format.to_file_only && options.output.empty()) {
        report(messages::kNeedsOutput, format.name);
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

// A path's folder as the host is given it: "" is the current one.
std::string folder_or_here(const std::string& folder) {
    return folder.empty() ? "." : folder;
}

// The file index's path as the user will read it in a message: FOLDER as given, and the
// entry's own name, found without regard to case as the listing finds it.
std::string file_index_path(const std::string& folder, const std::string& id) {
    char name[dos::kDosNameSize];
    index_set::make_index_file_name(index_set::kFileIndexTemplate, id.c_str(), name);
    std::string found = name;
    host::find_entry(folder_or_here(folder), name, &found);
    return folder.empty() ? found : host::join(folder, found);
}

// Whether the output, put in place as `output`, would take the place of a file of the index
// set: the file index itself, by identity (the entry, a hard link of it anywhere, or a link that
// leads to it), or any entry of the set's folder (reached through links and ".." as the host
// reaches it) whose name is an index set's, however it is spelt. `*found` is that file.
bool replaces_index_set_file(const std::string& output, const std::string& folder,
                             int file_index, const std::string& index_path, std::string* found) {
    host::FileIdentity index, target;
    if (host::handle_identity(file_index, &index)) {
        for (const bool follow_links : {false, true}) {
            if (host::file_identity(output, follow_links, &target) && target == index) {
                *found = index_path;
                return true;
            }
        }
    }
    host::FileIdentity set_folder, output_folder;
    if (!host::file_identity(folder_or_here(folder), true, &set_folder)) return false;
    std::string resolved;
    for (const std::string& entry : {output, host::real_path(output, &resolved) ? resolved : ""}) {
        const std::string name = host::file_name(entry);
        const std::string entry_folder = host::folder_part(entry);
        if (entry.empty() ||
            !index_set::is_index_set_file_name(name.c_str(), name.size()) ||
            !host::file_identity(folder_or_here(entry_folder), true, &output_folder) ||
            !(output_folder == set_folder)) {
            continue;
        }
        std::string stored = name;
        host::find_entry(folder_or_here(folder), name, &stored);
        *found = folder.empty() ? stored : host::join(folder, stored);
        return true;
    }
    return false;
}

// Whether `output` is a regular file (a link to one followed) or nothing yet: a device such
// as /dev/null, a pipe or a folder keeps its place. Opened to see, which waits on nothing; a
// file that may not be read counts as a file.
bool is_file_or_nothing(const std::string& output) {
    if (!host::is_plain_name(host::file_name(output))) return false;
    int handle = -1;
    const int error = host::open_read_only(output, &handle);
    if (error == 0) host::close_file(handle);
    return error != EINVAL;
}

// SQLite takes a journal beside a database for that database's own: a stale one would be
// applied to the new file, and a live one belongs to a program that has the old file open.
constexpr const char* kJournalEndings[] = {"-wal", "-shm", "-journal"};

bool journal_beside(const std::string& output, std::string* journal) {
    const std::string folder = host::folder_part(output);
    for (const char* ending : kJournalEndings) {
        const std::string name = host::file_name(output) + ending;
        std::string found;
        if (host::find_entry(folder_or_here(folder), name, &found) &&
            host::same_name(found, name)) {
            *journal = folder + found;
            return true;
        }
    }
    return false;
}

// true, its reason reported, when `output` may not be written (a usage error); the folder of
// the index set and the open file index are what it is weighed against.
bool output_refused(const ExportOptions& options, const std::string& folder, int file_index,
                    const std::string& path) {
    const std::string& output = options.output;
    if (output.empty()) return false;
    std::string found;
    if (replaces_index_set_file(output, folder, file_index, path, &found)) {
        if (found == path) {
            report(messages::kOutputIsFileIndex, output.c_str());
        } else if (found == output) {
            report(messages::kOutputIsIndexSetFile, output.c_str());
        } else {
            report(messages::kOutputIsIndexSetFileThere, output.c_str(), found.c_str());
        }
        return true;
    }
    if (!is_file_or_nothing(output)) {
        report(messages::kOutputNotAFile, output.c_str());
        return true;
    }
    if (options.format == Format::kSqlite && journal_beside(output, &found)) {
        report(messages::kOutputHasJournal, output.c_str(), found.c_str());
        return true;
    }
    return false;
}

// Whether the output would take the place of the image it is read from (or of a link to it).
bool is_the_image(const std::string& output, const std::string& image_path) {
    host::FileIdentity image, target;
    if (output.empty() || !host::file_identity(image_path, true, &image)) return false;
    for (const bool follow_links : {false, true}) {
        if (host::file_identity(output, follow_links, &target) && target == image) return true;
    }
    return false;
}

// Where the export goes: standard output, or a file beside the one asked for that has no
// name where the host allows it, else a temporary name, put in its place only once it is
// whole and on the medium: synced, given the old file's owner and mode, renamed, and the
// folder synced.
class Destination {
  public:
    explicit Destination(const ExportOptions& options)
        : asked_(options.output), closed_output_(options.standard_output_closed) {}
    ~Destination() {
        if (handle_ >= 0 && !asked_.empty()) host::close_file(handle_);
        if (!temporary_.empty()) host::remove_file(temporary_);
    }
    // `named`: a writer that opens the file by its name itself.
    bool open(bool named) {
        if (asked_.empty()) {
            if (closed_output_) return fail(EBADF);
            handle_ = host::binary_standard_output();
            return true;
        }
        int error = named ? ENOTSUP : host::create_unnamed(asked_, &handle_);
        if (error != 0) error = host::create_temporary(asked_, &temporary_, &handle_);
        return error == 0 || fail(error);
    }
    int handle() const { return handle_; }
    const std::string& temporary() const { return temporary_; }
    std::string name() const { return asked_.empty() ? messages::kStandardOutput : asked_; }
    bool finish() {
        if (asked_.empty()) return true;
        int error = host::sync_file(handle_);
        if (error == 0) error = host::take_owner_and_mode(asked_, handle_);
        if (error == 0 && temporary_.empty()) {
            error = host::link_unnamed(handle_, asked_, &temporary_);
        }
        if (error != 0) return fail(error);
        error = host::close_file(handle_);
        handle_ = -1;
        if (error == 0) error = host::rename_file(temporary_, asked_);
        if (error != 0) return fail(error);
        temporary_.clear();
        error = host::sync_folder(asked_);
        return error == 0 || fail(error);
    }
    bool fail(int error) {
        report_file(name(), "%s", host::error_text(error));
        return false;
    }

  private:
    std::string asked_;
    bool closed_output_;
    std::string temporary_;
    int handle_ = -1;
};

// One index set of the export, its file index open: closed on every way out of the export, so
// that runs in one process leave nothing open behind them.
struct OpenedSet {
    OpenedSet() = default;
    OpenedSet(const OpenedSet&) = delete;
    OpenedSet& operator=(const OpenedSet&) = delete;
    ~OpenedSet() {
        if (handle >= 0) host::close_file(handle);
    }
    std::string path;  // how messages name its file index
    std::unique_ptr<index_set::Source> source;
    int handle = -1;  // a folder's file index
    ExportSource about;
    std::string head_folder;  // what ExportHead::folder says of it alone
    std::unique_ptr<RowSource> columns;
};

bool fill_text(const std::string& text, RowText* row_text) {
    return fill_row_text(text.data(), text.size(), row_text);
}

// The set's columns as every row of it gives them; false when a text is too long for a row.
bool make_source_columns(OpenedSet* set) {
    set->columns = std::make_unique<RowSource>();
    RowSource& columns = *set->columns;
    columns.has_partition = set->about.in_image;
    const std::string partition = std::to_string(set->about.partition);
    std::memcpy(columns.partition, partition.c_str(), partition.size() + 1);
    columns.partition_length = partition.size();
    if (fill_text(set->about.source, &columns.source) &&
        fill_text(set->about.folder, &columns.folder) &&
        fill_text(set->about.index_id, &columns.index_id)) {
        return true;
    }
    report_file(set->about.source, messages::kSourceTooLong, kTextRoom - 1);
    return false;
}

// The index sets the options name, opened: kComplete, else kUsageError after its message. A
// source that cannot be read is reported and makes *status kFailed; the others are still
// opened.
Outcome open_sets(const ExportOptions& options, const std::string& id,
                  std::vector<std::unique_ptr<image::Image>>* images,
                  std::vector<std::unique_ptr<OpenedSet>>* sets, Outcome* status) {
    std::vector<SourceArgument> arguments = options.sources;
    if (arguments.empty()) arguments.emplace_back();
    for (const SourceArgument& argument : arguments) {
        const std::string given = argument.path.empty() ? "." : argument.path;
        if (!is_image_source(argument)) {
            auto set = std::make_unique<OpenedSet>();
            set->path = file_index_path(argument.path, id);
            if (const int error = host::open_read_only(set->path, &set->handle)) {
                report_file(set->path, "%s", host::error_text(error));
                *status = Outcome::kFailed;
                continue;
            }
            if (output_refused(options, argument.path, set->handle, set->path)) {
                return usage_failed();
            }
            set->source =
                std::make_unique<index_set::HandleSource>(set->handle, index_set::kHostHandle);
            // As the user gave it: a shared page or database names no folder of this machine.
            set->head_folder = given;
            set->about = {code_page::valid_utf8(given), false, 0, 0, "", "",
                          code_page::valid_utf8(set->head_folder), code_page::valid_utf8(id)};
            sets->push_back(std::move(set));
            continue;
        }
        std::string cause;
        std::unique_ptr<image::Image> opened = image::open_image(argument.path, &cause);
        if (!opened) {
            report_file(argument.path, "%s", cause.c_str());
            *status = Outcome::kFailed;
            continue;
        }
        if (is_the_image(options.output, argument.path)) {
            report(messages::kOutputIsImage, options.output.c_str());
            return usage_failed();
        }
        std::vector<FoundSet> chosen;
        bool whole = true;
        if (options.all && !argument.has_inside) {
            std::vector<FoundSet> found;
            whole = find_in_image(argument.path, *opened, &found);
            for (const FoundSet& set : found) {
                if (argument.partition >= 0 && set.partition != argument.partition) continue;
                if (options.id_given && set.id != id) continue;
                chosen.push_back(set);
            }
            if (chosen.empty()) report_file(argument.path, messages::kNoSetFound, "");
        } else {
            FoundSet set;
            const Outcome choice = choose_set(argument, id, options.id_given, *opened, &set, &whole);
            if (choice == Outcome::kUsageError) return choice;
            if (choice == Outcome::kComplete) chosen.push_back(set);
        }
        if (!whole || chosen.empty()) *status = Outcome::kFailed;
        for (const FoundSet& found : chosen) {
            auto set = std::make_unique<OpenedSet>();
            set->source = open_found_set(*opened, found);
            if (!set->source) {
                *status = Outcome::kFailed;
                continue;
            }
            set->path = file_index_place(found);
            set->head_folder = argument.path + ", partition " +
                               std::to_string(found.partition) + ", " + found.folder;
            set->about = {code_page::valid_utf8(argument.path), true, found.partition,
                          found.start, found.partition_type, found.file_system,
                          code_page::valid_utf8(found.folder), found.id};
            sets->push_back(std::move(set));
        }
        images->push_back(std::move(opened));
    }
    return Outcome::kComplete;
}

struct ShortRecords {
    long long count = 0;
    long long first_number = 0;
    long long first_offset = 0;
};

// The pass over one set's records: each one the reader hands out, then the whole records that
// follow it in the read-ahead where they lie, with no call to the reader for each, in a loop
// made for the selection's pattern form and directory test (as the listing's).
class SetPass {
  public:
    SetPass(index_set::RecordReader* reader, const listing::Selection& selection,
            const ExportHead& head, FormatWriter* writer, const Output* output,
            Progress* progress, std::int64_t bytes_before, ExportRow* row, ExportTotals* totals,
            SourceTotals* counted, ShortRecords* short_records)
        : reader_(*reader), selection_(selection), head_(head), writer_(*writer),
          output_(output), progress_(*progress), bytes_before_(bytes_before), row_(*row),
          totals_(*totals), counted_(*counted), short_records_(*short_records) {}

    // How the reader ended: kEnd, kDamaged, or kRecord where a write failed first.
    index_set::Step run() {
        return match::with_form(selection_.pattern.form, [&](auto form) {
            if (selection_.directory_test.head_decides) return run_as<decltype(form)::value, true>();
            return run_as<decltype(form)::value, false>();
        });
    }
    bool written() const { return written_; }

  private:
    bool going() const { return written_ && (output_ == nullptr || output_->error() == 0); }
    void count() {
        ++totals_.records;
        ++counted_.records;
        progress_.update(totals_.records, bytes_before_ + reader_.bytes_read());
    }
    // `readable_end`: as make_row takes it.
    template <match::PatternForm kForm, bool kHeadDecides>
    QUORVEL_ALWAYS_INLINE void take(const unsigned char* record, std::int64_t number,
                                    const unsigned char* readable_end) {
        listing::RecordStatus status;
        if (!listing::selects_place_and_name<kForm, kHeadDecides>(selection_, record) ||
            !listing::selects_status(selection_, record, &status)) {
            return;
        }
        batch_[batched_++] = SelectedRecord{record, number, status, readable_end};
        if (batched_ == kBatchSize) hand_over();
        ++rows_;
    }
    // The rows taken since the totals were last brought up to date.
    void count_rows() {
        totals_.rows += rows_;
        counted_.rows += rows_;
        rows_ = 0;
    }
    // Before the reader moves on, for the records lie in its read-ahead.
    void hand_over() {
        if (batched_ != 0) written_ = writer_.records(batch_, batched_, head_.raw, &row_);
        batched_ = 0;
    }
    template <match::PatternForm kForm, bool kHeadDecides>
    index_set::Step run_as() {
        index_set::Step step = index_set::Step::kEnd;
        while (going() && (step = reader_.next()) == index_set::Step::kRecord) {
            count();
            if (reader_.length() < layout::kMinListedLength) {
                if (short_records_.count++ == 0) {
                    short_records_.first_number = reader_.number();
                    short_records_.first_offset = reader_.offset();
                }
                continue;
            }
            take<kForm, kHeadDecides>(reader_.record(), reader_.number(), nullptr);
            // A record too short to be listed is left to the reader, which knows its offset.
            // The records counted once for the whole read-ahead; the progress sees each.
            const index_set::HeldRecords held = reader_.held();
            const unsigned char* at = held.start;
            const std::int64_t records_before = totals_.records;
            const std::int64_t number = reader_.number();
            const std::int64_t bytes_read = bytes_before_ + reader_.bytes_read();
            std::int64_t taken = 0;
            while (going()) {
                const unsigned char* record = index_set::whole_record_at(at, held.end);
                if (record == nullptr || index_set::get_u16(record) < layout::kMinListedLength) {
                    break;
                }
                at += layout::kLengthSize + index_set::get_u16(record);
                ++taken;
                progress_.update(records_before + taken, bytes_read);
                take<kForm, kHeadDecides>(record, number + taken, held.end);
            }
            totals_.records += taken;
            counted_.records += taken;
            hand_over();
            count_rows();
            reader_.took(at, taken);
        }
        return step;
    }

    index_set::RecordReader& reader_;
    const listing::Selection& selection_;
    const ExportHead& head_;
    FormatWriter& writer_;
    const Output* output_;
    Progress& progress_;
    const std::int64_t bytes_before_;
    ExportRow& row_;
    ExportTotals& totals_;
    SourceTotals& counted_;
    ShortRecords& short_records_;
    bool written_ = true;
    // The selected records not yet handed to the writer.
    static constexpr std::size_t kBatchSize = 64;
    SelectedRecord batch_[kBatchSize];
    std::size_t batched_ = 0;
    std::int64_t rows_ = 0;
};

}  // namespace

Outcome run_export(const ExportOptions& options) {
    if (options.find) return run_find(options);
    ExportHead head;
    listing::Selection selection;
    std::string id;
    if (!choose_code_page(options, &head.code_page) || !check_shape(options) ||
        !check_format(options) || !read_id(options.id, &id)) {
        return usage_failed();
    }
    const SelectionProblem problem = read_selection(options, &selection);
    if (problem.fault != SelectionFault::kNone) {
        report_selection_problem(problem);
        return usage_failed();
    }
    choose_columns(options, &head);
    head.header = !options.no_header;
    head.spreadsheet = options.spreadsheet;
    head.title = code_page::valid_utf8(options.title);
    // Taken as they are under code page none: the user's bytes.
    head.directory = code_page::valid_utf8(options.directory);
    head.subtree = options.subtree;
    head.pattern = code_page::valid_utf8(options.pattern);
    head.statuses = options.statuses;
    head.today = selection.today;
    host::local_time(&head.exported_at);

    Outcome status = Outcome::kComplete;
    std::vector<std::unique_ptr<image::Image>> images;
    std::vector<std::unique_ptr<OpenedSet>> sets;
    const Outcome opened = open_sets(options, id, &images, &sets, &status);
    if (opened != Outcome::kComplete) return opened;
    if (sets.empty()) return Outcome::kFailed;
    // The head names the first set (the only one, most often): the host's names may be any
    // bytes; every format's texts are UTF-8.
    const OpenedSet& first = *sets.front();
    head.folder = code_page::valid_utf8(first.head_folder);
    head.folder_bytes =
        head.folder != first.head_folder && first.handle >= 0 ? first.head_folder : "";
    head.index_id = first.about.index_id;
    if (sets.size() > 1) {
        // Several: each row says first where it came from.
        std::vector<std::size_t> columns;
        for (std::size_t c = 0; c < kSourceColumns; ++c) columns.push_back(kFirstSourceColumn + c);
        columns.insert(columns.end(), head.columns.begin(), head.columns.end());
        head.columns = columns;
        for (const auto& set : sets) head.sources.push_back(set->about);
    }
    for (const auto& set : sets) {
        if (!make_source_columns(set.get())) return usage_failed();
    }
    Destination destination(options);
    if (!destination.open(options.format == Format::kSqlite)) return Outcome::kFailed;

    // The database's handle stays open beside SQLite's own, to sync the file once SQLite is done.
    std::unique_ptr<Output> output;
    if (options.format != Format::kSqlite) output = std::make_unique<Output>(destination.handle());
    std::unique_ptr<FormatWriter> writer =
        make_writer(options.null_paths ? Format::kPaths : options.format,
                    {output.get(), destination.temporary(), options.spreadsheet});

    auto row = std::make_unique<ExportRow>();
    long long all_bytes = 0;
    for (const auto& set : sets) all_bytes += set->source->size();
    Progress progress(!options.quiet, all_bytes);
    ExportTotals totals;
    std::vector<ShortRecords> short_records(sets.size());
    bool written = writer->begin(head);
    std::int64_t bytes_before = 0;
    for (std::size_t s = 0; s < sets.size() && written; ++s) {
        OpenedSet& set = *sets[s];
        SourceTotals counted;
        row->source = s;
        row->from = set.columns.get();
        auto reader = std::make_unique<index_set::RecordReader>(*set.source);
        SetPass pass(reader.get(), selection, head, writer.get(), output.get(), &progress,
                     bytes_before, row.get(), &totals, &counted, &short_records[s]);
        const index_set::Step step = pass.run();
        written = pass.written();
        if (step == index_set::Step::kDamaged) {
            progress.finish();
            report_damage(set.path, reader->damage(), *set.source);
            status = Outcome::kFailed;
        }
        bytes_before += reader->bytes_read();
        totals.sources.push_back(counted);
    }
    progress.finish();
    written = written && writer->end(totals);
    if (!written) {
        report_file(destination.name(), "%s", writer->error().c_str());
        return Outcome::kFailed;
    }
    if (output && !output->flush()) {
        destination.fail(output->error());
        return Outcome::kFailed;
    }
    writer.reset();
    if (!destination.finish()) return Outcome::kFailed;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        if (short_records[s].count == 0) continue;
        report_file(sets[s]->path, messages::kShortRecords, short_records[s].count,
                    short_records[s].first_number, short_records[s].first_offset);
    }
    return status;
}

}  // namespace exporter
