// What kept the index set from being opened, and the damage that the reader met in the file
// index, told as the listing tells them: each prints its message and gives the exit status.
#pragma once

#include "index_set/index_set.h"
#include "index_set/record_reader.h"

namespace program::quorvel {

// kExitNormal for a set not found and a work file not made (and for kOpened, which shows
// nothing), else kExitFailure.
int report_opening(const index_set::IndexSetOpening& opening);
// kExitFailure.
int report_damage(const index_set::Damage& damage);

}  // namespace program::quorvel
