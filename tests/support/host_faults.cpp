/*
 * Puts wrappers into the host call table that either fail with a chosen error or pass the call on
 * to the table that was there before. Constructing `HostFaults` resets the shared state below and
 * installs the wrappers; destroying it puts the former table back. Wrappers that get a path take
 * the file name from it, and those that get only a handle look the name up in `file_of_handle`,
 * which successful opens and creates fill. Writing calls also pass through `writing`, which logs
 * them before a fault is looked for.
 */
#include "tests/support/host_faults.h"

#include <map>

#include "host/host.h"

namespace support {
namespace {

// The wrappers are free functions, so what they need lives at file scope and belongs to one
// `HostFaults` at a time. A second one alive together with the first would save the wrappers
// themselves in `replaced`, and they would then call themselves without end.
std::vector<HostFault> faults;
std::map<HostFault::Call, int> calls_made;  // per call, for the file at fault
std::map<int, std::string> file_of_handle;
std::vector<std::string> writing_log;
std::size_t read_limit = 0;
std::function<int()> key_action;
host::Calls replaced;

// Returns the fault to raise now, or null to let the call through. The first entry matching both
// call and file decides, so a later entry for the same pair is not reached. With `after` 2 and
// `times` 1, calls 0 and 1 pass, call 2 fails and call 3 passes; with `times` 0, call 2 and all
// later ones fail.
const HostFault* due_fault(HostFault::Call call, const std::string& file) {
    for (const HostFault& fault : faults) {
        if (fault.call != call || fault.file != file) continue;
        // Counted whether or not the fault is due; calls on files without a matching entry are not
        // counted.
        const int made = calls_made[call]++;
        const bool due = made >= fault.after && (fault.times == 0 || made < fault.after + fault.times);
        return due ? &fault : nullptr;
    }
    return nullptr;
}

// Kept in the log, then failed where a fault is due.
const HostFault* writing(HostFault::Call call, const char* name, const std::string& file) {
    // Logged first, so a call that is made to fail still shows up in `writing_calls`.
    writing_log.push_back(std::string(name) + " " + file);
    return due_fault(call, file);
}

std::string handle_file(int handle) {
    const auto found = file_of_handle.find(handle);
    // A handle that was neither opened through the wrappers nor given to `name_handle` has an
    // empty name.
    return found == file_of_handle.end() ? "" : found->second;
}

int open_existing(const std::string& path, int* handle) {
    const std::string file = host::file_name(path);
    if (const HostFault* fault = due_fault(HostFault::kOpen, file)) {
        *handle = -1;
        return fault->error;
    }
    const int error = replaced.open_existing(path, handle);
    // Recorded on success only. Entries are not removed, but a handle number used again gets its
    // new file's name here.
    if (error == 0) file_of_handle[*handle] = file;
    return error;
}

int create_new(const std::string& path, int* handle) {
    const std::string file = host::file_name(path);
    if (const HostFault* fault = due_fault(HostFault::kCreate, file)) {
        *handle = -1;
        return fault->error;
    }
    const int error = replaced.create_new(path, handle);
    if (error == 0) file_of_handle[*handle] = file;
    return error;
}

int open_work_file(const std::string& path) {
    if (const HostFault* fault = due_fault(HostFault::kWorkFile, host::file_name(path))) {
        return fault->error;
    }
    return replaced.open_work_file(path);
}

long read_file(int handle, void* buffer, std::size_t count, int* error) {
    if (const HostFault* fault = due_fault(HostFault::kRead, handle_file(handle))) {
        *error = fault->error;
        return -1;
    }
    // The limit holds for reads of all files, not just those with a fault, and comes after the
    // fault check.
    if (read_limit != 0 && count > read_limit) count = read_limit;
    return replaced.read_file(handle, buffer, count, error);
}

int seek_file(int handle, long long offset) {
    if (const HostFault* fault = due_fault(HostFault::kSeek, handle_file(handle))) {
        return fault->error;
    }
    return replaced.seek_file(handle, offset);
}

int create_unnamed(const std::string& path, int* handle) {
    const std::string file = host::file_name(path);
    if (const HostFault* fault = writing(HostFault::kCreateUnnamed, "create_unnamed", file)) {
        *handle = -1;
        return fault->error;
    }
    const int error = replaced.create_unnamed(path, handle);
    if (error == 0) file_of_handle[*handle] = file;
    return error;
}

int create_temporary(const std::string& path, std::string* created, int* handle) {
    // The name comes from the path asked for, not from `created`, so later writes and syncs on the
    // handle match faults set for that path.
    const std::string file = host::file_name(path);
    if (const HostFault* fault = writing(HostFault::kCreateTemporary, "create_temporary", file)) {
        *handle = -1;
        return fault->error;
    }
    const int error = replaced.create_temporary(path, created, handle);
    if (error == 0) file_of_handle[*handle] = file;
    return error;
}

int write_file(int handle, const char* bytes, std::size_t count) {
    if (const HostFault* fault = writing(HostFault::kWrite, "write", handle_file(handle))) {
        return fault->error;
    }
    return replaced.write_file(handle, bytes, count);
}

int sync_file(int handle) {
    if (const HostFault* fault = writing(HostFault::kSync, "sync", handle_file(handle))) {
        return fault->error;
    }
    return replaced.sync_file(handle);
}

int link_unnamed(int handle, const std::string& path, std::string* created) {
    if (const HostFault* fault = writing(HostFault::kLink, "link", host::file_name(path))) {
        return fault->error;
    }
    return replaced.link_unnamed(handle, path, created);
}

int rename_file(const std::string& from, const std::string& to) {
    // Matched by the target name, since the source may be a temporary name the test cannot know.
    if (const HostFault* fault = writing(HostFault::kRename, "rename", host::file_name(to))) {
        return fault->error;
    }
    return replaced.rename_file(from, to);
}

int sync_folder(const std::string& path) {
    if (const HostFault* fault =
            writing(HostFault::kSyncFolder, "sync_folder", host::file_name(path))) {
        return fault->error;
    }
    return replaced.sync_folder(path);
}

int read_key(void (*flush_output)()) {
    if (!key_action) return replaced.read_key(flush_output);
    // Output is flushed before the action runs, so the action can rely on the prompt having been
    // passed on.
    flush_output();
    return key_action();
}

}  // namespace

HostFaults::HostFaults(std::vector<HostFault> wanted, std::size_t most_per_read) {
    faults = std::move(wanted);
    calls_made.clear();
    file_of_handle.clear();
    writing_log.clear();
    read_limit = most_per_read;
    // Starting from the native table leaves the calls not listed below unwrapped.
    host::Calls calls = host::native_calls();
    calls.open_existing = open_existing;
    calls.create_new = create_new;
    calls.open_work_file = open_work_file;
    calls.read_file = read_file;
    calls.seek_file = seek_file;
    calls.read_key = read_key;
    calls.create_unnamed = create_unnamed;
    calls.create_temporary = create_temporary;
    calls.write_file = write_file;
    calls.sync_file = sync_file;
    calls.link_unnamed = link_unnamed;
    calls.rename_file = rename_file;
    calls.sync_folder = sync_folder;
    // The wrappers forward through `replaced`, so no host call may come between the swap and this
    // assignment.
    replaced = host::replace_calls(calls);
}

HostFaults::~HostFaults() {
    // The table goes back first, so that no wrapper is in use when its state is cleared. The log
    // is kept until the next construction.
    host::replace_calls(replaced);
    faults.clear();
    key_action = nullptr;
}

void HostFaults::on_key(std::function<int()> key) {
    key_action = std::move(key);
}

void HostFaults::name_handle(int handle, const std::string& file) {
    file_of_handle[handle] = file;
}

std::vector<std::string> HostFaults::writing_calls() {
    return writing_log;
}

}  // namespace support
