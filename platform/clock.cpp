/*
 * Formats wall-clock times as local time through one shared strftime helper, and measures elapsed
 * time on the steady clock, so setting the system clock does not disturb durations.
 */
#include "clock.h"

#include <ctime>

#include "os.h"

namespace well {
namespace {

std::string strf(WallClock::time_point t, const char* format) {
  std::tm tm = os::local_time(WallClock::to_time_t(t));
  char buf[64];
  // The longest format fills 19 of the 64 bytes.
  std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

}  // namespace

std::string format_hms(WallClock::time_point t) { return strf(t, "%H:%M:%S"); }
std::string format_date(WallClock::time_point t) { return strf(t, "%Y-%m-%d"); }
std::string format_datetime(WallClock::time_point t) { return strf(t, "%Y-%m-%d %H:%M:%S"); }

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace well
