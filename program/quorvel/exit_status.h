// The program's exit statuses, one for each way it can end: normally (also the help screen,
// Ctrl-C at the pause and some refusals), a failure (the index set, the file index or
// standard output), an invalid switch or text of the command line.
#pragma once

namespace program::quorvel {

constexpr int kExitNormal = 0;
constexpr int kExitFailure = 8;
constexpr int kExitInvalidSwitch = 255;

}  // namespace program::quorvel
