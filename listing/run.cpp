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
// What became of a record that passed the name and directory tests.
enum class Outcome { kPassedOver, kListed, kOutputFailed };
// Its status tested and its line written; `readable`: the end of the bytes that may be read
// from the record on.
using Lister = Outcome (*)(const unsigned char* record, const RunPlan& plan,
                           const unsigned char* readable);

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

// The record's length was found listable by the name and directory tests and by the reader.
template <class WriteLine>
QUORVEL_ALWAYS_INLINE Outcome list_selected(const unsigned char* record, const RunPlan& plan,
                                            const unsigned char* readable, WriteLine write_line) {
    RecordStatus status;
    if (!selects_status(plan.selection, record, &status)) return Outcome::kPassedOver;
    return print_line(write_line, record, status, readable) ? Outcome::kListed
                                                            : Outcome::kOutputFailed;
}

// The layout's writer through its pointer: a terminal's lines.
Outcome list_through_pointer(const unsigned char* record, const RunPlan& plan,
                             const unsigned char* readable) {
    return list_selected(record, plan, readable, plan.write_line);
}

template <const auto& Columns, line_writer::Shown kShown>
Outcome list_with(const unsigned char* record, const RunPlan& plan, const unsigned char* readable) {
    return list_selected(record, plan, readable, [](auto... line) {
        return line_writer::write_layout_inline<Columns, kShown>(line...);
    });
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

// A listed record counted.
QUORVEL_ALWAYS_INLINE void count_listed(const unsigned char* record, ListingTotals* totals) {
    totals->listed_count += 1;
    totals->total_bytes +=
        static_cast<std::int32_t>(index_set::get_u32(record + layout::kFileSize));
}

// One record, its bytes wherever they lie. Most records of a run are passed over: the tests
// that pass over them stand in the loop, and only a listed record costs a call; its count is
// kept by the loop. True when the run is to stop after it: a screenful to be paused after, or
// output failed.
template <match::PatternForm kForm, bool kHeadDecides>
QUORVEL_ALWAYS_INLINE bool list_record(const unsigned char* record, const RunPlan& plan,
                                       const unsigned char* readable, long long screenful_at,
                                       ListingTotals* totals) {
    if (!selects_place_and_name<kForm, kHeadDecides>(plan.selection, record)) return false;
    const Outcome outcome = plan.list_selected(record, plan, readable);
    if (outcome == Outcome::kPassedOver) return false;
    if (outcome == Outcome::kOutputFailed) return true;
    count_listed(record, totals);
    return totals->listed_count > screenful_at;
}

// After `record`, the last listed (or the one whose line failed).
void pause_run(const unsigned char* record, RunState* state) {
    state->end = pause_after_screenful(record_directory(record), &state->line_count);
}

// The whole records that follow in the read-ahead, listed where they lie with no call to the
// reader for each; the reader is told how far the run got before a pause reads afresh.
template <match::PatternForm kForm, bool kHeadDecides>
void list_held_records(RunState* state, std::int64_t* record_number) {
    const index_set::HeldRecords held = index_set::held_in_place();
    const RunPlan& plan = state->plan;
    const long long screenful_at = screenful_count(*state);
    ListingTotals totals = state->totals;
    const unsigned char* at = held.start;
    const unsigned char* record = nullptr;
    std::int64_t taken = 0;
    bool screenful = false;
    while (!screenful) {
        record = index_set::whole_record_at(at, held.end);
        if (!record) break;
        at += layout::kLengthSize + index_set::get_u16(record);
        ++taken;
        screenful = list_record<kForm, kHeadDecides>(record, plan, held.end, screenful_at, &totals);
    }
    index_set::took_in_place(at, taken);
    *record_number += taken;
    state->line_count += static_cast<int>(totals.listed_count - state->totals.listed_count);
    state->totals = totals;
    if (screenful) pause_run(record, state);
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
        const long long listed = state->totals.listed_count;
        const bool screenful = list_record<match::PatternForm::kOther, false>(
            record.bytes, state->plan, record.bytes + sizeof record.bytes, screenful_count(*state),
            &state->totals);
        state->line_count += static_cast<int>(state->totals.listed_count - listed);
        if (screenful) {
            pause_run(record.bytes, state);
            if (state->end != RunEnd::kAllListed) break;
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
