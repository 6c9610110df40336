// The table of host calls: the host's own has every row, and a row replaced by its name is the
// one every caller reaches, the clock's among them.
#include "host/host.h"

#include <gtest/gtest.h>

namespace {

host::LocalTime fixed_local_time_at(long long seconds) {
    return {1992, 1, 5, 9, 5, static_cast<int>(seconds % 60), 60};
}

TEST(HostCalls, ARowReplacedByItsNameIsTheOneCalled) {
    EXPECT_TRUE(host::every_row_filled(host::native_calls()));
    host::Calls calls = host::native_calls();
    calls.local_time_at = fixed_local_time_at;
    const host::Calls before = host::replace_calls(calls);
    const host::LocalTime at = host::local_time_at(7);
    host::replace_calls(before);
    EXPECT_EQ(at.year, 1992);
    EXPECT_EQ(at.second, 7);
    EXPECT_EQ(at.utc_offset_minutes, 60);

    calls.local_time_at = nullptr;
    EXPECT_FALSE(host::every_row_filled(calls));
}

}  // namespace
