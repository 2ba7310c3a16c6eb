// Seconds on a monotonic clock. Tests replace the clock with a fake one so
// that whatever is timed can be driven without waiting.
#pragma once

double timerSeconds();
// The real monotonic clock, whatever a test has faked: for time-outs.
double monotonicSeconds();
// For tests alone, which drive timed behaviour with them: timerSeconds
// reads `seconds` until useRealClock.
void setFakeClock(double seconds);
void useRealClock();
