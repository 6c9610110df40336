// Host calls that fail on demand, through the replaceable host table: for the file named, the
// chosen call fails with the chosen system error number once `after` of them have succeeded,
// `times` times (0: every time from then on). Reads may also be cut short, to show that
// nothing relies on a read filling its buffer. The calls that write a file are kept in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace support {

struct HostFault {
    // The export's output: a temporary file or an unnamed one counts as the file it becomes.
    enum Call {
        kOpen,
        kCreate,
        kWorkFile,
        kRead,
        kSeek,
        kCreateUnnamed,
        kCreateTemporary,
        kWrite,
        kSync,
        kLink,
        kRename,
        kSyncFolder
    };
    Call call;
    std::string file;  // the last name of the host path
    int error;
    int after = 0;
    int times = 0;
};

class HostFaults {
  public:
    // `most_per_read`: no read delivers more bytes than this (0: no limit).
    explicit HostFaults(std::vector<HostFault> faults, std::size_t most_per_read = 0);
    ~HostFaults();
    HostFaults(const HostFaults&) = delete;
    HostFaults& operator=(const HostFaults&) = delete;

    // What a key read at the pause does instead of reading a key.
    static void on_key(std::function<int()> key);
    // A handle opened outside the host table, to be known as `file`.
    static void name_handle(int handle, const std::string& file);
    // The calls made that write a file, in order, each as "call file": "write out.csv".
    static std::vector<std::string> writing_calls();
};

}  // namespace support
