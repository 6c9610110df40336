// The table of host calls in use, the same on every host: each host file gives its own table
// as native_calls().
#include "host/host.h"

namespace host {
namespace {

// Made on first use, so that no other file's start-up order matters.
Calls& calls_in_use() {
    static Calls in_use = native_calls();
    return in_use;
}

}  // namespace

const Calls& calls() {
    return calls_in_use();
}

Calls replace_calls(const Calls& replacement) {
    Calls previous = calls_in_use();
    calls_in_use() = replacement;
    return previous;
}

}  // namespace host
