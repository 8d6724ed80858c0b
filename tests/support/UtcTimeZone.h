// Local time as UTC for the rest of the test program, so that the times a test prints are the
// same on every machine.
#pragma once

#include <stdlib.h>
#include <time.h>

namespace quillon::test {

inline void UseUtcAsLocalTime() {
#ifdef _WIN32
  _putenv_s("TZ", "UTC0");
  _tzset();
#else
  ::setenv("TZ", "UTC", 1);
  ::tzset();
#endif
}

}  // namespace quillon::test
