#include "listing/run.h"

#include <limits>

#include "identity/identity.h"
#include "index_set/file_index_reader.h"
#include "listing/line_layout.h"
#include "listing/line_writer.h"
#include "listing/messages.h"
#include "listing/record_view.h"
#include "listing/selection.h"
#include "match/match_name.h"
#include "code_page/code_page.h"
#include "console/console.h"
#include "dos/dos.h"
#include "bytes/inlining.h"

namespace listing {
namespace {

namespace layout = index_set::record_layout;

struct RunPlan;
// The records of one batch that passed the name and directory tests, in their order: the loop
// over the read-ahead gathers them, and one call lists them all, so that neither loop saves
// its registers for each record. Long enough that the call is paid seldom, short enough that
// the records gathered are still in the first-level cache when their lines are built.
constexpr std::size_t kBatchSize = 64;
struct Batch {
    const unsigned char* records[kBatchSize];
    std::size_t count;
};
// Each record's status tested and its line written, its count kept in `totals`; `readable`:
// the end of the bytes that may be read from each record on. The number of records gone
// through: the batch's count, or the place of the one after which the run is to stop (a
// screenful to be paused after, or output failed).
using Lister = std::size_t (*)(const Batch& batch, const RunPlan& plan,
                               const unsigned char* readable, long long screenful_at,
                               ListingTotals* totals);

// What a run decides once, before its first record.
struct RunPlan {
    Selection selection;
    const LineLayout* layout;
    LineWriter write_line;  // the layout's, for the form its lines take
    Lister list_selected;   // with that writer inlined where the lines are not for a terminal
    bool pause;
};

// Converted lines are converted as they are built, where their texts are at hand; captured
// ones stay as stored.
LineForm line_form() {
    const bool converted = code_page::converting() && !console::is_capturing();
    if (console::is_terminal()) {
        return converted ? LineForm::kPrintableConverted : LineForm::kPrintable;
    }
    return converted ? LineForm::kConverted : LineForm::kAsStored;
}

Lister lister_for(const ListingSwitches& switches, LineForm form);

void plan_run(const ListingRequest& request, std::uint16_t today, RunPlan* plan) {
    make_selection(request, today, &plan->selection);
    plan->layout = &layout_for(request.switches);
    const LineForm form = line_form();
    plan->write_line = plan->layout->writer(form);
    plan->list_selected = lister_for(request.switches, form);
    plan->pause = request.switches.pause != 0;
}

// false once output has failed. `readable`: the end of the bytes that may be read from the
// record on.
template <class WriteLine>
QUORVEL_ALWAYS_INLINE bool print_line(WriteLine write_line, const unsigned char* record,
                                      const RecordStatus& status, const unsigned char* readable) {
    return console::put_host_built(kLongestHostLine, [&](char* line) {
        return write_line(record, status.text, status.length, readable, line);
    });
}

// Waits for a key once a screenful has been shown; Ctrl-C ends the run there. The file index
// may have changed during the wait, so what follows is read afresh. A run whose output has
// failed ends here instead, and waits for no key.
RunEnd pause_after_screenful(const RecordText& directory, int* line_count) {
    if (console::output_failed()) return RunEnd::kOutputFailed;
    // The directory may lie in the read-ahead, which the fresh read drops.
    char shown[layout::kRecordSize];
    console::printable_copy(directory.start, directory.length, shown, sizeof shown);
    if (!console::print("%s", messages::kPausePrompt)) return RunEnd::kOutputFailed;
    const int key = dos::read_key();
    if (console::output_failed()) return RunEnd::kOutputFailed;
    if (key == dos::kCtrlC) return RunEnd::kBrokenOff;
    if (!index_set::refresh_file_index()) return RunEnd::kIndexDamaged;
    if (!console::print(messages::kContinuing, shown)) return RunEnd::kOutputFailed;
    *line_count = 0;
    return RunEnd::kAllListed;
}

// Where a run stands between records. The loop over the read-ahead keeps its own copy of the
// totals, which stays in registers, and counts the screen's lines from them.
struct RunState {
    const RunPlan& plan;
    ListingTotals totals;
    int line_count;
    RunEnd end;  // kAllListed while the run goes on
};

// The listed count past which a screenful is full: never, without a pause.
long long screenful_count(const RunState& state) {
    if (!state.plan.pause) return std::numeric_limits<long long>::max();
    return state.totals.listed_count + (kScreenLines - state.line_count);
}

// A listed record counted.
QUORVEL_ALWAYS_INLINE void count_listed(const unsigned char* record, ListingTotals* totals) {
    totals->listed_count += 1;
    totals->total_bytes +=
        static_cast<std::int32_t>(index_set::get_u32(record + layout::kFileSize));
}

// The batch's records from `first` on; they were found listable by the name and directory
// tests and by the reader. Each line through put_host_built.
template <class WriteLine>
QUORVEL_ALWAYS_INLINE std::size_t list_batch(const Batch& batch, std::size_t first,
                                             const RunPlan& plan, const unsigned char* readable,
                                             long long screenful_at, ListingTotals* totals,
                                             WriteLine write_line) {
    ListingTotals counted = *totals;
    std::size_t i = first;
    for (; i < batch.count; ++i) {
        const unsigned char* record = batch.records[i];
        RecordStatus status;
        if (!selects_status(plan.selection, record, &status)) continue;
        if (!print_line(write_line, record, status, readable)) break;
        count_listed(record, &counted);
        if (counted.listed_count > screenful_at) break;
    }
    *totals = counted;
    return i;
}

// The layout's writer through its pointer: a terminal's lines.
std::size_t list_through_pointer(const Batch& batch, const RunPlan& plan,
                                 const unsigned char* readable, long long screenful_at,
                                 ListingTotals* totals) {
    return list_batch(batch, 0, plan, readable, screenful_at, totals, plan.write_line);
}

// The layout's writer inlined, the lines built one after another in the output buffer with
// its room looked at once for as many as fit; where output does not simply pile up there, the
// rest goes as a terminal's does (its writer is the same but for its pointer).
template <const auto& Columns, line_writer::Shown kShown>
std::size_t list_with(const Batch& batch, const RunPlan& plan, const unsigned char* readable,
                      long long screenful_at, ListingTotals* totals) {
    ListingTotals counted = *totals;
    std::size_t i = 0;
    while (i < batch.count) {
        std::size_t lines = 0;
        char* at = console::host_lines_room(kLongestHostLine, &lines);
        if (!at) {
            *totals = counted;
            return list_batch(batch, i, plan, readable, screenful_at, totals, plan.write_line);
        }
        const std::size_t end = batch.count - i < lines ? batch.count : i + lines;
        bool screenful = false;
        for (; i < end; ++i) {
            const unsigned char* record = batch.records[i];
            RecordStatus status;
            if (!selects_status(plan.selection, record, &status)) continue;
            at += line_writer::write_layout_inline<Columns, kShown>(record, status.text,
                                                                    status.length, readable, at);
            count_listed(record, &counted);
            if (counted.listed_count > screenful_at) {
                screenful = true;
                break;
            }
        }
        console::host_lines_built(at);
        if (screenful) break;
    }
    *totals = counted;
    return i;
}

Lister lister_for(const ListingSwitches& switches, LineForm form) {
    if (form != LineForm::kAsStored && form != LineForm::kConverted) return list_through_pointer;
    return line_writer::with_layout_columns(switches, [&](auto columns) -> Lister {
        constexpr const auto& kColumns = decltype(columns)::kColumns;
        if (form == LineForm::kConverted)
            return list_with<kColumns, line_writer::Shown::kConverted>;
        return list_with<kColumns, line_writer::Shown::kAsStored>;
    });
}

// After `record`, the last listed (or the one whose line failed).
void pause_run(const unsigned char* record, RunState* state) {
    state->end = pause_after_screenful(record_directory(record), &state->line_count);
}

// How many records lie from `from` to `to`, all found whole before: a batch cut short gives
// back those after its record that stopped the run.
QUORVEL_NEVER_INLINE std::int64_t records_between(const unsigned char* from,
                                                  const unsigned char* to) {
    std::int64_t count = 0;
    for (; from < to; from += layout::kLengthSize + index_set::get_u16(from)) ++count;
    return count;
}

// The whole records that follow in the read-ahead, listed where they lie with no call to the
// reader for each; the reader is told how far the run got before a pause reads afresh. Most
// records of a run are passed over: the tests that pass over them stand in this loop, which
// gathers the others into a batch for the lister.
template <match::PatternForm kForm, bool kHeadDecides>
void list_held_records(RunState* state, std::int64_t* record_number) {
    const index_set::HeldRecords held = index_set::held_in_place();
    const RunPlan& plan = state->plan;
    const Selection& selection = plan.selection;
    const long long screenful_at = screenful_count(*state);
    ListingTotals totals = state->totals;
    const unsigned char* at = held.start;
    std::int64_t taken = 0;
    const unsigned char* stopped = nullptr;
    Batch batch;
    batch.count = 0;
    // false once the run is to stop after one of the batch's records.
    const auto list_gathered = [&] {
        const std::size_t through =
            plan.list_selected(batch, plan, held.end, screenful_at, &totals);
        if (through == batch.count) {
            batch.count = 0;
            return true;
        }
        stopped = batch.records[through];
        const unsigned char* after = stopped + layout::kLengthSize + index_set::get_u16(stopped);
        taken -= records_between(after, at);
        at = after;
        return false;
    };
    for (;;) {
        const unsigned char* record = index_set::whole_record_at(at, held.end);
        if (!record) break;
        at += layout::kLengthSize + index_set::get_u16(record);
        ++taken;
        if (!selects_place_and_name<kForm, kHeadDecides>(selection, record)) continue;
        batch.records[batch.count++] = record;
        if (batch.count == kBatchSize && !list_gathered()) break;
    }
    if (!stopped && batch.count != 0) list_gathered();
    index_set::took_in_place(at, taken);
    *record_number += taken;
    state->line_count += static_cast<int>(totals.listed_count - state->totals.listed_count);
    state->totals = totals;
    if (stopped) pause_run(stopped, state);
}

// The loop made for the run's pattern form and directory test.
void list_held_records_of_form(RunState* state, std::int64_t* record_number) {
    const Selection& selection = state->plan.selection;
    match::with_form(selection.pattern.form, [&](auto form) {
        if (selection.directory_test.head_decides) {
            list_held_records<decltype(form)::value, true>(state, record_number);
        } else {
            list_held_records<decltype(form)::value, false>(state, record_number);
        }
    });
}

// The pass over the file index. A function of its own, so that the place of the run's
// result, which the caller gets in memory, holds no register in the loop.
QUORVEL_NEVER_INLINE void list_file_index(RunState* state) {
    index_set::FileIndexRecord record;
    std::int64_t record_number = 0;
    // IOMF places FILHAND and reads what does not lie whole in the read-ahead; the rest is
    // listed in place.
    int got = 0;
    while (state->end == RunEnd::kAllListed &&
           (got = index_set::IOMF(index_set::kGetRecord, record_number, record)) == 0) {
        if (selects_place_and_name<match::PatternForm::kOther, false>(state->plan.selection,
                                                                      record.bytes)) {
            Batch batch;
            batch.records[0] = record.bytes;
            batch.count = 1;
            const long long listed = state->totals.listed_count;
            const std::size_t through =
                state->plan.list_selected(batch, state->plan, record.bytes + sizeof record.bytes,
                                          screenful_count(*state), &state->totals);
            state->line_count += static_cast<int>(state->totals.listed_count - listed);
            if (through == 0) {
                pause_run(record.bytes, state);
                if (state->end != RunEnd::kAllListed) break;
            }
        }
        list_held_records_of_form(state, &record_number);
    }
    if (got == index_set::kDamaged) state->end = RunEnd::kIndexDamaged;
}

}  // namespace

bool print_banner(const ListingRequest& request) {
    console::print(messages::kBannerFormat, identity::kMakersNotice);
    char shown[sizeof request.directory];
    console::printable_copy(request.directory, sizeof request.directory, shown, sizeof shown);
    console::print(messages::kDirectoryLine, shown);
    if (request.switches.archive_format) console::print("%s", messages::kArchiveHeader);
    return !console::output_failed();
}

ListingRun list_records(const ListingRequest& request, std::uint16_t today) {
    RunPlan plan;
    plan_run(request, today, &plan);
    RunState state{plan, ListingTotals{}, kBannerLines, RunEnd::kAllListed};
    list_file_index(&state);
    ListingRun run{state.totals, state.end, {}};
    if (run.end == RunEnd::kIndexDamaged) run.damage = index_set::file_index_damage();
    return run;
}

bool print_totals(const ListingTotals& totals) {
    if (totals.listed_count == 0) return console::print("%s", messages::kFileNotFound);
    return console::print(messages::kTotals, totals.listed_count, totals.total_bytes);
}

}  // namespace listing
