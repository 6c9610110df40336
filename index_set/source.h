// Where a file index's bytes come from, behind one narrow interface: a handle of the DOS model
// (the listing's, on a folder or an image drive), an open host file, or a file inside a disk
// image (the export's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "image/image.h"

namespace index_set {

class Source {
  public:
    virtual ~Source() = default;
    // Begins a fresh pass over the file at `offset`: a handle is placed there (a seek). 0, or
    // the system's error number.
    virtual int open_at(std::int64_t offset) = 0;
    // Up to `count` bytes at `offset`: the count (0 at the end), or -1 with *error set.
    virtual long read_at(std::int64_t offset, void* buffer, std::size_t count, int* error) = 0;
    // In bytes, or -1 where it is not known.
    virtual std::int64_t size() = 0;
    // A failed read's cause, as text.
    virtual std::string cause(int error) const;
};

// The calls that read a handle: the DOS model's or the host's.
struct HandleCalls {
    long (*read)(int handle, void* buffer, std::size_t count, int* error);
    int (*seek)(int handle, long long offset);
    long long (*size)(int handle);
};
extern const HandleCalls kDosHandle;
extern const HandleCalls kHostHandle;

// An open handle, read from where it stands with plain reads: they follow one another, so it
// is sought only where a pass begins (or a read is asked for elsewhere).
class HandleSource : public Source {
  public:
    HandleSource(int handle, const HandleCalls& calls) : handle_(handle), calls_(&calls) {}
    int handle() const { return handle_; }
    int open_at(std::int64_t offset) override;
    long read_at(std::int64_t offset, void* buffer, std::size_t count, int* error) override;
    std::int64_t size() override;

  private:
    int handle_;
    const HandleCalls* calls_;
    std::int64_t position_ = 0;
};

// A file inside a disk image, read through its file system.
class ImageFileSource : public Source {
  public:
    explicit ImageFileSource(std::unique_ptr<image::File> file) : file_(std::move(file)) {}
    int open_at(std::int64_t) override { return 0; }
    long read_at(std::int64_t offset, void* buffer, std::size_t count, int* error) override;
    std::int64_t size() override { return file_->size(); }
    std::string cause(int error) const override;

  private:
    std::unique_ptr<image::File> file_;
    std::string cause_;
};

}  // namespace index_set
