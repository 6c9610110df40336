// quorvel-export's exit statuses, as the host's own commands give them.
#pragma once

#include "exporter/report.h"

namespace program::quorvel_export {

constexpr int kExitComplete = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr int exit_status(exporter::Outcome outcome) {
    switch (outcome) {
        case exporter::Outcome::kComplete: return kExitComplete;
        case exporter::Outcome::kFailed: return kExitFailed;
        case exporter::Outcome::kUsageError: return kExitUsage;
    }
    return kExitFailed;
}

}  // namespace program::quorvel_export
