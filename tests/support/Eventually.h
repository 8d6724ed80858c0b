// Polling for tests and benchmarks that wait on another process or the X server.
#pragma once

#include <functional>

namespace quillon::test {

// Calls `done` every `pollMs` milliseconds until it returns true (then true) or `seconds`
// have passed (then false).
bool Eventually(const std::function<bool()>& done, double seconds = 10, int pollMs = 5);

}  // namespace quillon::test
