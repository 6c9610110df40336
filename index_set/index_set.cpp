/*
 * Finds the directory the program was started from and opens the index set's files in it, one
 * after another. open_index_set stores the directory in program_dir, which the path helpers then
 * read, so it has to be filled and checked for length before a path is composed. The options file
 * comes first, then the work file, then the volume, file and group indexes; the first fault ends
 * the sequence and is returned in IndexSetOpening. The file index's handle is passed on to the
 * record reader. The functions that recognise or build file names use none of this state.
 */
#include "index_set/index_set.h"

#include <cstring>

#include "index_set/file_index_reader.h"
#include "dos/dos.h"
#include "dos/dos_limits.h"
#include "bytes/text_copy.h"

using dos::kDosNameSize;
using dos::kDosPathSize;

namespace index_set {
namespace {

using Fault = IndexSetOpening::Fault;

// Either empty or ending in a backslash, so a file name can be put directly behind it.
char program_dir[kDosPathSize];
unsigned char options_record[kOptionsRecordSize];

// What differs between the three indexes, so that open_index_file can serve them all and still
// report each one's own fault.
struct IndexFile {
    const char* name_template;
    Fault create_fault;
    Fault open_fault;
};

constexpr IndexFile kVolumeIndex = {kVolumeTemplate, IndexSetOpening::kVolumeCreateError,
                                    IndexSetOpening::kVolumeOpenError};
constexpr IndexFile kFileIndex = {kFileIndexTemplate, IndexSetOpening::kFileIndexCreateError,
                                  IndexSetOpening::kFileIndexOpenError};
constexpr IndexFile kGroupIndex = {kGroupTemplate, IndexSetOpening::kGroupCreateError,
                                   IndexSetOpening::kGroupOpenError};

// program_dir followed by the file name; open_index_set has checked that they fit.
void compose_path(const char* file_name, char* path) {
    const std::size_t dir_length = std::strlen(program_dir);
    // With a directory of 7 characters the name starts at path + 7 and has kDosPathSize - 7 bytes
    // left. If either copy fails the path is emptied, so that no half-made name is opened.
    if (!bytes::copy_whole_text(path, kDosPathSize, program_dir) ||
        !bytes::copy_whole_text(path + dir_length, kDosPathSize - dir_length, file_name)) {
        path[0] = '\0';
    }
}

void compose_index_path(const char* name_template, const char* index_id, char* path) {
    char file_name[kDosNameSize];
    make_index_file_name(name_template, index_id, file_name);
    compose_path(file_name, path);
}

// As many bytes as the file holds, up to the record's size: a read that stops short before
// the end of the file is read on.
long read_options_record(int handle, int* error) {
    std::size_t got = 0;
    // Reads of 300 and 130 bytes make up the 430 and end the loop; a read of 0 is the end of the
    // file and leaves a short count for the caller to judge. Bytes beyond the record's size are
    // not looked at.
    while (got < sizeof options_record) {
        const long part =
            dos::read_file(handle, options_record + got, sizeof options_record - got, error);
        if (part < 0) return -1;
        if (part == 0) break;
        got += static_cast<std::size_t>(part);
    }
    return static_cast<long>(got);
}

bool open_options_file(const char* index_id, IndexSetOpening* opening) {
    char path[kDosPathSize];
    compose_index_path(kOptionsTemplate, index_id, path);
    int handle = -1;
    int error = dos::open_existing(path, &handle);
    // A missing options file means that there is no index set for this ID. It is never created,
    // unlike the index files.
    if (error == dos::kErrorFileNotFound) {
        opening->fault = IndexSetOpening::kIndexesNotFound;
        return false;
    }
    if (error != 0) {
        opening->fault = IndexSetOpening::kOptionsOpenError;
        return false;
    }
    long got = read_options_record(handle, &error);
    if (got < 0) {
        opening->fault = IndexSetOpening::kOptionsReadError;
        opening->error = error;
        return false;
    }
    // The negative result has been dealt with above, so only a real byte count gets here. The cast
    // keeps the comparison signed.
    if (got < static_cast<long>(sizeof options_record)) {
        opening->fault = IndexSetOpening::kOptionsTooShort;
        opening->got = got;
        return false;
    }
    return true;
}

// Nothing is ever written to the work file: where the user may not write it (a read-only
// medium, a folder or a file of another user's) it is left as it is and the run goes on.
bool empty_work_file(IndexSetOpening* opening) {
    char path[kDosPathSize];
    compose_path(kWorkFileName, path);
    const int error = dos::open_work_file(path);
    if (error != 0 && !dos::refuses_writing(error)) {
        opening->fault = IndexSetOpening::kWorkFileOpenError;
        // This fault's message names the file, so the path goes along; both arrays have
        // kDosPathSize bytes.
        std::memcpy(opening->path, path, sizeof path);
        return false;
    }
    return true;
}

bool open_index_file(const IndexFile& file, const char* index_id, int* handle,
                     IndexSetOpening* opening) {
    char path[kDosPathSize];
    compose_index_path(file.name_template, index_id, path);
    int error = dos::open_existing(path, handle);
    // Only a file that does not exist is created. After any other error there may be an index at
    // that path, so it is reported and left alone.
    if (error == dos::kErrorFileNotFound) {
        if (dos::create_new_file(path, handle) == 0) return true;
        opening->fault = file.create_fault;
        return false;
    }
    if (error != 0) {
        opening->fault = file.open_fault;
        return false;
    }
    return true;
}

// Whether the `length` bytes of `name` are `name_template` with an ID of any case in place of
// its leading "xxx" (the templates' own letters are upper case).
bool fits_template(const char* name, std::size_t length, const char* name_template) {
    // The length is compared first: it guarantees the three characters that is_valid_id reads and
    // keeps the loop inside both texts. "abcfilix.dat" has the template's 12 characters and is
    // compared from its "f" on.
    if (length != std::strlen(name_template) || !is_valid_id(name, kIdLength)) return false;
    for (std::size_t i = kIdLength; i < length; ++i) {
        if (dos::dos_upper(name[i]) != name_template[i]) return false;
    }
    return true;
}

}  // namespace

bool is_file_index_name(const char* name, char* index_id) {
    if (!fits_template(name, std::strlen(name), kFileIndexTemplate)) return false;
    for (std::size_t i = 0; i < kIdLength; ++i) index_id[i] = dos::dos_upper(name[i]);
    index_id[kIdLength] = '\0';
    // The ID is checked again because upper-casing may have changed its characters, and this is
    // the form the caller uses. `index_id` is written even when this check fails.
    return is_valid_id(index_id, kIdLength);
}

// The template with the ID in place of its leading "xxx".
void make_index_file_name(const char* name_template, const char* index_id, char* name) {
    std::memcpy(name, index_id, kIdLength);
    // For "xxxVOLIX.DAT" this copies 12 - 3 + 1 = 10 bytes, the last being the closing null. The
    // ID is not checked here and must have at least three characters.
    std::memcpy(name + kIdLength, name_template + kIdLength,
                std::strlen(name_template) - kIdLength + 1);
}

// `name` needs no closing null, since no more than `length` bytes of it are read.
bool is_index_set_file_name(const char* name, std::size_t length) {
    if (length == std::strlen(kWorkFileName)) {
        std::size_t i = 0;
        while (i < length && dos::dos_upper(name[i]) == kWorkFileName[i]) ++i;
        if (i == length) return true;
    }
    for (const char* name_template :
         {kOptionsTemplate, kVolumeTemplate, kFileIndexTemplate, kGroupTemplate}) {
        if (fits_template(name, length, name_template)) return true;
    }
    return false;
}

void find_program_dir(const char* invocation_path, char* dir) {
    dir[0] = '\0';
    std::size_t length = std::strlen(invocation_path);
    // Searches backwards for the last backslash and stops before index 0. "C:\ARC\Q.EXE" has it at
    // index 6, so 7 characters, "C:\ARC\", are copied.
    for (std::size_t i = length; i-- > 1;) {
        if (invocation_path[i] != '\\') continue;
        bytes::copy_whole_text(dir, kDosPathSize, invocation_path, i + 1);
        return;
    }
}

IndexSetOpening open_index_set(const char* argv0, const char* index_id) {
    IndexSetOpening opening;
    char invocation_path[kDosPathSize];
    if (!dos::get_invocation_path(argv0, invocation_path, sizeof invocation_path)) {
        opening.fault = dos::invocation_path_has_dos_name(argv0)
                            ? IndexSetOpening::kProgramPathTooLong
                            : IndexSetOpening::kProgramPathNotInCodePage;
        return opening;
    }
    find_program_dir(invocation_path, program_dir);
    // Equality is refused as well, because the closing null needs a byte of its own.
    if (std::strlen(program_dir) + kLongestFileName >= kDosPathSize) {
        opening.fault = IndexSetOpening::kProgramPathTooLong;
        return opening;
    }
    // The options file has to be there before the work file is touched, so a mistyped ID leaves no
    // new files behind.
    if (!open_options_file(index_id, &opening) || !empty_work_file(&opening)) return opening;
    int volume = -1, file_index = -1, group = -1;
    if (!open_index_file(kVolumeIndex, index_id, &volume, &opening) ||
        !open_index_file(kFileIndex, index_id, &file_index, &opening)) {
        return opening;
    }
    // Attached before the group index is tried, so the reader has its file even when that last
    // step reports a fault.
    attach_file_index(file_index);
    // The result can be ignored: nothing follows, and a fault is already in `opening`.
    open_index_file(kGroupIndex, index_id, &group, &opening);
    return opening;
}

}  // namespace index_set
