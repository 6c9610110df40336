// A build with no SQLite to link (the Windows cross build): the format is refused.
#include "exporter/format.h"

namespace exporter {

std::unique_ptr<FormatWriter> make_sqlite_writer(const std::string&) {
    return nullptr;
}

bool have_sqlite() {
    return false;
}

}  // namespace exporter
