// The player guard where no X server keeps it (a Wayland desktop): an exclusive lock on a file
// in the user's runtime folder, named for the desktop. The holder writes its program's name
// into the file; a later start finds the lock taken and reads who holds it. The system drops
// the lock when the holder's process ends, however it ends, so a crash never blocks a start.
// There is no window to publish: Wayland lets no program bring another's window forward.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/PlayerGuard.h"

namespace quillon {

// Tries to take the lock on `file` (made if missing, mode 0600) for `program`; as
// ClaimPlayerGuard otherwise. A file that cannot be opened or locked gives kFailed with the
// reason in `error`.
std::unique_ptr<PlayerGuard> ClaimFileLockPlayerGuard(const std::filesystem::path& file,
                                                      const std::string& program,
                                                      PlayerGuard::Outcome& outcome,
                                                      PlayerGuard::Holder& holder,
                                                      std::string& error);

// The lock file of the Wayland desktop `waylandDisplay` (as WAYLAND_DISPLAY names it; empty:
// "wayland-0") in the runtime folder `runtimeDir` ($XDG_RUNTIME_DIR). Empty, with the reason
// in `error`, without a runtime folder. A display named by a path keeps only its last part.
std::filesystem::path WaylandPlayerLockFile(const char* runtimeDir, const char* waylandDisplay,
                                            std::string& error);

}  // namespace quillon
