// The small fixed DOS world on disk that the command-line and resolver targets run in, made
// once per process in a temporary folder: drives C and D, drive E set to a missing folder,
// a link to a folder, a link loop, a link back up the tree, names with blanks, with the byte
// 0xFF and in lower case, host names that DOS cannot spell (with '*', with '\'), and a tree
// deep enough for paths over 99 characters.
#pragma once

#include <string>

// A target that links this file gets its LLVMFuzzerInitialize: the world is made once and
// QUORVEL_DRIVE_C, _D and _E point at it.

namespace fuzz {

// Starts the DOS layer afresh, so that no input sees what an earlier one changed, from one of
// a fixed list of host folders (the choice is taken modulo its length): plain ones, one on
// drive D, oddly named ones, and deep ones whose DOS texts are 97, 99 and 100 characters long.
void start_at(unsigned choice);

// The current drive and its directory, however long the directory is.
struct DosState {
    int drive;
    std::string directory;
};
DosState current_dos_state();
// A finding, with both states shown, unless the current drive and directory are `before`.
void require_put_back(const DosState& before);

}  // namespace fuzz
