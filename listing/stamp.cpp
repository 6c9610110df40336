#include "listing/stamp.h"

#include "dos/dos.h"

namespace listing {

std::uint16_t today_packed_date() {
    int year = 0, month = 0, day = 0;
    dos::get_date(&year, &month, &day);
    return index_set::make_packed_date(year, month, day);
}

}  // namespace listing
