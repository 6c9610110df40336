// The program's exit statuses, one for each way it can end.
#pragma once

#include "console/program_exit.h"

namespace program::quorvel {

constexpr int kExitNormal = 0;
constexpr int kExitFailure = 8;
constexpr int kExitInvalidSwitch = 255;

constexpr int exit_status(console::Ending ending) {
    switch (ending) {
        case console::Ending::kNormal: return kExitNormal;
        case console::Ending::kFailure: return kExitFailure;
        case console::Ending::kInvalidSwitch: return kExitInvalidSwitch;
    }
    return kExitFailure;
}

}  // namespace program::quorvel
