/*
 * Puts wrappers in front of the host calls. Those for files ask due_fault whether to fail and
 * otherwise pass on to the table that was in place before. Opens and creates note which file a
 * handle belongs to, so that reads and seeks, which get only a handle, can be matched to a fault
 * by name. The state is shared by the whole process, so one HostFaults must be gone before the
 * next is made.
 */
#include "tests/support/host_faults.h"

#include <map>

#include "host/host.h"

namespace support {
namespace {

std::vector<HostFault> faults;
std::map<HostFault::Call, int> calls_made;  // per call, for the file at fault
std::map<int, std::string> file_of_handle;
std::size_t read_limit = 0;
std::function<int()> key_action;
host::Calls replaced;

// The first fault for this call and file decides; a later one for the same pair is not reached.
// The count is taken before the call is made: with `after` 2 the counts 0 and 1 pass, and the
// third call, at 2, fails, as does each one after it.
const HostFault* due_fault(HostFault::Call call, const std::string& file) {
    for (const HostFault& fault : faults) {
        if (fault.call != call || fault.file != file) continue;
        return calls_made[call]++ >= fault.after ? &fault : nullptr;
    }
    return nullptr;
}

std::string handle_file(int handle) {
    const auto found = file_of_handle.find(handle);
    return found == file_of_handle.end() ? "" : found->second;
}

int open_existing(const std::string& path, int* handle) {
    const std::string file = host::file_name(path);
    if (const HostFault* fault = due_fault(HostFault::kOpen, file)) {
        *handle = -1;
        return fault->error;
    }
    const int error = replaced.open_existing(path, handle);
    // Closing is not followed here, so a handle keeps its name until the same number is opened
    // again.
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
    // Under a limit of 100 a request for 512 bytes asks for 100, and one for 40 goes through as it
    // is.
    if (read_limit != 0 && count > read_limit) count = read_limit;
    return replaced.read_file(handle, buffer, count, error);
}

int seek_file(int handle, long long offset) {
    if (const HostFault* fault = due_fault(HostFault::kSeek, handle_file(handle))) {
        return fault->error;
    }
    return replaced.seek_file(handle, offset);
}

int read_key(void (*flush_output)()) {
    if (!key_action) return replaced.read_key(flush_output);
    flush_output();
    return key_action();
}

}  // namespace

HostFaults::HostFaults(std::vector<HostFault> wanted, std::size_t most_per_read) {
    faults = std::move(wanted);
    calls_made.clear();
    file_of_handle.clear();
    read_limit = most_per_read;
    host::Calls calls = host::native_calls();
    calls.open_existing = open_existing;
    calls.create_new = create_new;
    calls.open_work_file = open_work_file;
    calls.read_file = read_file;
    calls.seek_file = seek_file;
    calls.read_key = read_key;
    replaced = host::replace_calls(calls);
}

HostFaults::~HostFaults() {
    host::replace_calls(replaced);
    faults.clear();
    key_action = nullptr;
}

void HostFaults::on_key(std::function<int()> key) {
    key_action = std::move(key);
}

// Has to come after the constructor, which empties the map.
void HostFaults::name_handle(int handle, const std::string& file) {
    file_of_handle[handle] = file;
}

}  // namespace support
