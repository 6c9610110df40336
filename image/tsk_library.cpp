// The Sleuth Kit's library, loaded when the first image is opened rather than when a program
// starts: linked in, it and the forty libraries it brings (its container formats' and
// theirs) made every listing of folders start slower and take three times the memory. Each
// call of the library that the image room makes goes through here to the loaded library.
#include <dlfcn.h>
#include <tsk/libtsk.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/tsk_library.h"

// The library's calls that the image room makes: result, name, parameters, arguments.
#define QUORVEL_TSK_CALLS(CALL)                                                              \
    CALL(const char*, tsk_error_get, (), ())                                                 \
    CALL(uint32_t, tsk_error_get_errno, (), ())                                              \
    CALL(void, tsk_error_reset, (), ())                                                      \
    CALL(void, tsk_error_set_errno, (uint32_t number), (number))                             \
    CALL(TSK_IMG_INFO*, tsk_img_open_external,                                               \
         (void* external, TSK_OFF_T size, unsigned int sector_size,                          \
          ssize_t (*read)(TSK_IMG_INFO*, TSK_OFF_T, char*, size_t),                          \
          void (*close)(TSK_IMG_INFO*), void (*stat)(TSK_IMG_INFO*, FILE*)),                 \
         (external, size, sector_size, read, close, stat))                                  \
    CALL(TSK_IMG_INFO*, tsk_img_open_utf8_sing,                                              \
         (const char* path, TSK_IMG_TYPE_ENUM type, unsigned int sector_size),               \
         (path, type, sector_size))                                                          \
    CALL(ssize_t, tsk_img_read, (TSK_IMG_INFO * image, TSK_OFF_T at, char* bytes, size_t count), \
         (image, at, bytes, count))                                                          \
    CALL(void, tsk_img_close, (TSK_IMG_INFO * image), (image))                               \
    CALL(TSK_VS_INFO*, tsk_vs_open, (TSK_IMG_INFO * image, TSK_DADDR_T at, TSK_VS_TYPE_ENUM type), \
         (image, at, type))                                                                  \
    CALL(const TSK_VS_PART_INFO*, tsk_vs_part_get, (const TSK_VS_INFO* table, TSK_PNUM_T i), \
         (table, i))                                                                         \
    CALL(void, tsk_vs_close, (TSK_VS_INFO * table), (table))                                 \
    CALL(TSK_FS_INFO*, tsk_fs_open_img, (TSK_IMG_INFO * image, TSK_OFF_T at, TSK_FS_TYPE_ENUM type), \
         (image, at, type))                                                                  \
    CALL(const char*, tsk_fs_type_toname, (TSK_FS_TYPE_ENUM type), (type))                   \
    CALL(ssize_t, tsk_fs_read, (TSK_FS_INFO * fs, TSK_OFF_T at, char* bytes, size_t count),   \
         (fs, at, bytes, count))                                                             \
    CALL(void, tsk_fs_close, (TSK_FS_INFO * fs), (fs))                                       \
    CALL(TSK_FS_DIR*, tsk_fs_dir_open_meta, (TSK_FS_INFO * fs, TSK_INUM_T address), (fs, address)) \
    CALL(size_t, tsk_fs_dir_getsize, (const TSK_FS_DIR* dir), (dir))                         \
    CALL(const TSK_FS_NAME*, tsk_fs_dir_get_name, (const TSK_FS_DIR* dir, size_t i), (dir, i)) \
    CALL(void, tsk_fs_dir_close, (TSK_FS_DIR * dir), (dir))                                  \
    CALL(TSK_FS_FILE*, tsk_fs_file_open_meta,                                                \
         (TSK_FS_INFO * fs, TSK_FS_FILE * file, TSK_INUM_T address), (fs, file, address))    \
    CALL(ssize_t, tsk_fs_file_read,                                                          \
         (TSK_FS_FILE * file, TSK_OFF_T at, char* bytes, size_t count,                       \
          TSK_FS_FILE_READ_FLAG_ENUM flags),                                                 \
         (file, at, bytes, count, flags))                                                    \
    CALL(uint8_t, tsk_fs_file_walk,                                                          \
         (TSK_FS_FILE * file, TSK_FS_FILE_WALK_FLAG_ENUM flags, TSK_FS_FILE_WALK_CB each,    \
          void* context),                                                                    \
         (file, flags, each, context))                                                       \
    CALL(void, tsk_fs_file_close, (TSK_FS_FILE * file), (file))

namespace image {
namespace {

// Handle of the loaded library, null until load_tsk has found every name in it. Once set it is
// never closed, because the forwarders below keep the addresses they looked up for as long as the
// program runs.
void* library = nullptr;
// 64 MiB (67,108,864 bytes): the whole limit before an image is announced, and the margin on top
// of an image's size afterwards.
constexpr size_t kAllocationSlack = 64u << 20;
// Only grows: a smaller image opened later leaves it as the larger one set it, since both may be
// in use.
size_t allocation_limit = kAllocationSlack;

#define QUORVEL_TSK_NAME(result, name, parameters, arguments) #name,
// The names come from the same list that makes the forwarders, so a call added there is also
// checked at load time. Each entry expands to a string and a comma; tsk_error_set_errstr closes
// the list by hand because its variable arguments do not fit the macro.
constexpr const char* kCallNames[] = {QUORVEL_TSK_CALLS(QUORVEL_TSK_NAME) "tsk_error_set_errstr"};
#undef QUORVEL_TSK_NAME

}  // namespace

// The handle is stored only after every name has been found, so a failed attempt leaves `library`
// null and the next call tries again from the start.
bool load_tsk(std::string* cause) {
    if (library != nullptr) return true;
    // RTLD_NOW resolves the library's undefined functions here, so that one it cannot find is a
    // load error with a cause and not a stop in the middle of reading an image. RTLD_LOCAL keeps
    // its names from serving objects loaded later.
    void* loaded = dlopen(QUORVEL_TSK_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr) {
        // dlerror clears its message once read, so it is asked one time and kept; it can be null,
        // which must not reach the string concatenation.
        const char* why = dlerror();
        *cause = std::string("The Sleuth Kit's library (" QUORVEL_TSK_SONAME
                             ") cannot be loaded, which reads disk images: ") +
                 (why ? why : "not found");
        return false;
    }
    for (const char* name : kCallNames) {
        if (dlsym(loaded, name) == nullptr) {
            *cause = std::string("The Sleuth Kit's library (" QUORVEL_TSK_SONAME ") lacks ") + name;
            // `cause` already holds its own copy of the name, so closing the library here leaves
            // the message intact.
            dlclose(loaded);
            return false;
        }
    }
    library = loaded;
    return true;
}

// Each forwarder asks once and keeps the address in a static, so the lookup by name is not
// repeated at every read.
void* tsk_call(const char* name) {
    return dlsym(library, name);
}

// Raises the limit to the image's size plus the slack. An image of 1 GiB gives 1,073,741,824 +
// 67,108,864 = 1,140,850,688 bytes; one of 10 MiB after it would want 74 MiB and changes nothing.
void allow_allocations_for(long long image_size) {
    const unsigned long long wanted = static_cast<unsigned long long>(image_size) + kAllocationSlack;
    // A negative size has wrapped to a huge number in the unsigned sum, so the sign is tested on
    // the size itself. The comparison with SIZE_MAX matters where size_t is narrower than 64 bits:
    // the cast would cut the sum to a smaller limit.
    if (image_size > 0 && wanted > allocation_limit && wanted <= SIZE_MAX) {
        allocation_limit = static_cast<size_t>(wanted);
    }
}

// A request of exactly the limit passes. A refusal leaves the library's error set, so the caller
// that gets the null pointer can report the cause as it would for exhausted memory.
bool allocation_refused(size_t length) {
    if (length <= allocation_limit) return false;
    tsk_error_reset();
    tsk_error_set_errno(TSK_ERR_AUX_MALLOC);
    tsk_error_set_errstr("the image's records ask for %zu bytes, more than it can hold", length);
    return true;
}

}  // namespace image

// Called only once load_tsk has found every one of them.
#define QUORVEL_TSK_FORWARD(result, name, parameters, arguments)                             \
    extern "C" result name parameters {                                                      \
        static const auto call = reinterpret_cast<decltype(&::name)>(image::tsk_call(#name)); \
        return call arguments;                                                               \
    }
// Defines every listed tsk_ function in the program under the library's own name. The cast takes
// its type from the declaration in libtsk.h, and the static is filled at the first call, which
// therefore must come after load_tsk has succeeded.
QUORVEL_TSK_CALLS(QUORVEL_TSK_FORWARD)
#undef QUORVEL_TSK_FORWARD

// The library's own allocations, which the programs export so that the loaded library calls
// these (as libtsk's do: zeroed, and an error set on failure).
extern "C" void* tsk_malloc(size_t length) {
    // Tested before calloc, so that a length taken from a damaged record never reaches the
    // allocator.
    if (image::allocation_refused(length)) return nullptr;
    void* memory = std::calloc(1, length);
    if (memory == nullptr) {
        tsk_error_reset();
        tsk_error_set_errno(TSK_ERR_AUX_MALLOC);
    }
    return memory;
}

// On refusal or failure the old block is neither freed nor changed and still belongs to the
// caller. Bytes gained by growing are not zeroed, unlike those of tsk_malloc.
extern "C" void* tsk_realloc(void* memory, size_t length) {
    if (image::allocation_refused(length)) return nullptr;
    void* moved = std::realloc(memory, length);
    if (moved == nullptr) {
        tsk_error_reset();
        tsk_error_set_errno(TSK_ERR_AUX_MALLOC);
    }
    return moved;
}

// The one call of the library with a variable list of arguments: the text made here.
extern "C" void tsk_error_set_errstr(const char* format, ...) {
    // A variable argument list cannot be handed on to another variadic function, so the text is
    // formatted here first.
    static const auto call =
        reinterpret_cast<decltype(&::tsk_error_set_errstr)>(image::tsk_call("tsk_error_set_errstr"));
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts the text at 511 characters and always ends it with a null byte.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // The finished text goes through "%s", so that a percent sign in it, from a file name for
    // instance, is not read as a conversion.
    call("%s", text);
}
