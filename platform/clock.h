// Local wall-clock time in the forms the system prints.
#pragma once

#include <chrono>
#include <string>

namespace well {

using WallClock = std::chrono::system_clock;

// "09:05:03"
std::string format_hms(WallClock::time_point t);
// "2026-12-15"
std::string format_date(WallClock::time_point t);
// "2026-12-15 09:05:03"
std::string format_datetime(WallClock::time_point t);
// Seconds elapsed on a steady clock.
double seconds_since(std::chrono::steady_clock::time_point start);

}  // namespace well
