// program/make_index_set/: quorvel-make-index-set (make_index_set in the build folder), which
// writes an index set (and, for tests, damaged ones) from a text description, for trying the
// listing and for its tests. README.md here and man/quorvel-make-index-set.1 describe the
// description format.
#pragma once

namespace program::make_index_set {

// One run: the arguments as host texts; the exit status, every message written.
int run_make_index_set(int argc, char** argv);

}  // namespace program::make_index_set
