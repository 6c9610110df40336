// The writer's exit statuses, as the host's own commands give them.
#pragma once

namespace program::make_index_set {

constexpr int kExitWritten = 0;
// A bad description, or a file that cannot be read or written.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

}  // namespace program::make_index_set
