// index_set/: the index set's start-up, the record layout, the reader of the file index over
// its sources, and IOMF and RFR over it.
//
// The index set beside the program: the options/status file, the work file DISK.FIL and the
// volume, file and group indexes, all opened once and held open until the program ends.
#pragma once

#include <cstddef>

#include "dos/dos_limits.h"

namespace index_set {
constexpr std::size_t kOptionsRecordSize = 430;
constexpr std::size_t kIdLength = 3;
constexpr char kDefaultId[] = "VEX";
constexpr const char* kOptionsTemplate = "xxxMARLO.DAT";
constexpr const char* kVolumeTemplate = "xxxVOLIX.DAT";
constexpr const char* kFileIndexTemplate = "xxxFILIX.DAT";
constexpr const char* kGroupTemplate = "xxxGRPIX.DAT";
constexpr const char* kWorkFileName = "DISK.FIL";
// The longest file name that is put behind program_dir.
constexpr std::size_t kLongestFileName = 12;
// The ID begins file names: none of its characters may reach another folder or end the name.
constexpr const char kIdPathCharacters[] = "\\/:.";

inline bool is_valid_id(const char* id, std::size_t length) {
    if (length != kIdLength) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (id[i] == '\0') return false;
        for (const char* c = kIdPathCharacters; *c; ++c) {
            if (id[i] == *c) return false;
        }
    }
    return true;
}

// Whether `name` is the name of a file index of any ID ("ABCFILIX.DAT" in any case): its ID,
// upper-cased, in `index_id` (kIdLength + 1 bytes).
bool is_file_index_name(const char* name, char* index_id);

// The file name of `name_template` ("xxxFILIX.DAT") for `index_id`, into `name` (kDosNameSize
// bytes).
void make_index_file_name(const char* name_template, const char* index_id, char* name);

// Whether `name` (`length` bytes) names a file of an index set of any ID, letters in either
// case: a file system that is blind to case takes it for that file.
bool is_index_set_file_name(const char* name, std::size_t length);

// The directory part of a DOS invocation path, with its closing backslash; empty when the
// path has no backslash after its first character. `program_dir` has kDosPathSize bytes.
void find_program_dir(const char* invocation_path, char* program_dir);

// What open_index_set met: kOpened, or what kept the index set from being opened (the files
// opened before it stay open).
struct IndexSetOpening {
    enum Fault {
        kOpened,
        kProgramPathTooLong,        // no room for a file's name behind the program's directory
        kProgramPathNotInCodePage,  // a name on the program's path that the code page lacks
        kIndexesNotFound,           // no options/status file
        kOptionsOpenError,
        kOptionsReadError,
        kOptionsTooShort,
        kWorkFileOpenError,
        kVolumeCreateError,
        kVolumeOpenError,
        kFileIndexCreateError,
        kFileIndexOpenError,
        kGroupCreateError,
        kGroupOpenError,
    };
    Fault fault = kOpened;
    int error = 0;                      // kOptionsReadError: the system's error number
    long got = 0;                       // kOptionsTooShort: the bytes there were
    char path[dos::kDosPathSize] = "";  // kWorkFileOpenError: the work file's full path
};

// Opens the index set of `index_id` beside the program started as `argv0`; once it is opened,
// the file index is ready for IOMF.
IndexSetOpening open_index_set(const char* argv0, const char* index_id);

}  // namespace index_set
