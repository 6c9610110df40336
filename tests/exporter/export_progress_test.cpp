/*
 * Checks the progress line an export writes to standard error by swapping three host calls for
 * fakes over the globals below. A test builds a FakeHost, which resets those globals, then sets
 * the clock or the terminal flag, sends record counts to the progress object and compares the
 * collected text. The former calls come back when the FakeHost is destroyed, so it is declared
 * before the progress object and outlives it.
 */
#include <gtest/gtest.h>

#include <string>

#include "exporter/progress.h"
#include "host/host.h"

namespace {

// A terminal on standard error, a clock the test sets, and what was written there.
double clock_now = 0;
bool stderr_terminal = true;
std::string diagnostics;

class FakeHost {
  public:
    FakeHost() {
        host::Calls calls = host::native_calls();
        calls.stderr_is_terminal = [] { return stderr_terminal; };
        calls.monotonic_seconds = [] { return clock_now; };
        calls.write_diagnostic = [](const char* bytes, std::size_t count) {
            diagnostics.append(bytes, count);
            return 0;
        };
        previous_ = host::replace_calls(calls);
        clock_now = 100;
        stderr_terminal = true;
        diagnostics.clear();
    }
    ~FakeHost() { host::replace_calls(previous_); }

  private:
    host::Calls previous_;
};

// The clock is read once in 16384 records.
constexpr std::int64_t kStep = 16384;

TEST(ExportProgress, ShowsRecordsAndShareAfterASecondOnATerminalAndClearsItsLine) {
    FakeHost fake;
    exporter::Progress progress(true, 1000000);
    progress.update(kStep, 100000);
    EXPECT_EQ(diagnostics, "") << "nothing in the first second";
    clock_now += 1.5;
    // The 45% is 450000 of 1000000, and 2 * 16384 makes the 32768 records.
    progress.update(2 * kStep, 450000);
    EXPECT_EQ(diagnostics, "\rquorvel-export: 32768 records, 45%");
    // 32769 is no multiple of 16384, so the clock is not read and 46% does not appear.
    progress.update(2 * kStep + 1, 460000);
    EXPECT_EQ(diagnostics, "\rquorvel-export: 32768 records, 45%") << "between clock reads";
    progress.finish();
    EXPECT_EQ(diagnostics, "\rquorvel-export: 32768 records, 45%\r\033[K");
}

TEST(ExportProgress, SaysNothingOffATerminalWhenQuietOrWhenQuick) {
    struct Case {
        const char* what;
        bool terminal;
        bool wanted;
        double seconds;
    };
    const Case cases[] = {
        {"a pipe or a file", false, true, 5},
        {"--quiet", true, false, 5},
        {"an export under a second", true, true, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost fake;
        // Set after the FakeHost is built, as its constructor puts the flag back to true.
        stderr_terminal = c.terminal;
        exporter::Progress progress(c.wanted, 1000);
        clock_now += c.seconds;
        progress.update(kStep, 500);
        progress.finish();
        EXPECT_EQ(diagnostics, "");
    }
}

}  // namespace
