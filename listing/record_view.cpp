#include "listing/record_view.h"

#include <cstdint>
#include <cstring>

namespace listing {

// The test keeps the pointer, not a copy, so the requested text must outlive it.
DirectoryTest prepare_directory_test(const char* requested, std::size_t length, bool subtree) {
    DirectoryTest test{requested, length, subtree, 0, 0, subtree && length <= sizeof test.head};
    // In memory order, whatever the host's byte order.
    unsigned char head[sizeof test.head] = {};
    unsigned char mask[sizeof test.head_mask] = {};
    const std::size_t filled = length < sizeof head ? length : sizeof head;
    std::memcpy(head, requested, filled);
    // A three-byte text masks three bytes, so the record's other five never count.
    std::memset(mask, 0xFF, filled);
    std::memcpy(&test.head, head, sizeof head);
    std::memcpy(&test.head_mask, mask, sizeof mask);
    return test;
}

std::size_t put_name_column(const char* name, char* at) {
    // One pass for the first dot and the end.
    std::size_t length = 0;
    std::size_t dot = 0;
    bool has_dot = false;
    for (; name[length] != '\0'; ++length) {
        if (!has_dot && name[length] == '.') {
            dot = length;
            has_dot = true;
        }
    }
    if (!has_dot) {
        std::memcpy(at, name, length);
        return length;
    }
    const std::size_t extension = length - dot - 1;
    // For "A.B" the extension goes to offset 9 and the length is 12; a base over eight characters
    // pushes it right.
    const std::size_t base_column = dot > kBaseWidth ? dot : kBaseWidth;
    std::memcpy(at, name, dot);
    std::memcpy(at + base_column + 1, name + dot + 1, extension);
    return base_column + 1 + (extension > kExtensionWidth ? extension : kExtensionWidth);
}

std::size_t put_any_name_field(const char* field, char* at) {
    // The extra zero byte ends a name that fills the whole field.
    char name[index_set::record_layout::kNameSize + 1] = {};
    std::memcpy(name, field, index_set::record_layout::kNameSize);
    return put_name_column(name, at);
}

}  // namespace listing
