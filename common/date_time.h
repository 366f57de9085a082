// Today's date and the current local date and time.
#pragma once

#include <string>

namespace common {

struct DateTime {
    int year, month, day, hour, minute, second;
};

DateTime now();
// "YYYY-M-D H:MM:SS", the short date-and-time text of the reports.
std::string dateTimeText(const DateTime& t);

}  // namespace common
