// A controllable wall clock for tests: link yvfakeclock and set the reading.
#ifndef YV_FAKECLOCK_HPP
#define YV_FAKECLOCK_HPP

namespace yvtest {

// Sets the reading that RTCLOCK_le and RTCLOCK_agora_localtime answer from
// now on (plain numbers, 4-digit year); clear() goes back to the real clock.
void fakeclock_set(int day, int month, int year, int hour, int minute, int second);
void fakeclock_advance(int seconds);
void fakeclock_clear();

}  // namespace yvtest

#endif
