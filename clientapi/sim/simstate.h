// The process's current simulated world, read from the world file named by
// ZESIM_FILE (default "/etc/drov/SELVANE/ZESIM.INI") and read again when the
// file has changed. Used under the process's API mutex.
#ifndef ZE_SIM_SIMSTATE_H
#define ZE_SIM_SIMSTATE_H

#include "simworld.h"

namespace zesim {

// Checks the file and returns the world, read again when it changed. Called
// once per facade call that reaches a port, a key or a server, before the
// cross-process lock is taken: a slow file must not hold up other processes.
// A missing or unreadable file is an empty world.
World &Refresh();

// The facade call that began with Refresh has ended.
void CallEnded();

// The world as last read, without looking at the file (read first when it
// never was): what the simulated sides use inside the locks.
World &Current();

// Makes the next Refresh read the file even when it looks unchanged; the
// world in use stays until then.
void ForceReload();

// Around fork, with the process mutex held (the runtime's fork handlers):
// the watch is not in a thread's hands while the process is copied, and the
// child takes a watch of its own.
void BeforeFork();
void AfterFork(bool inChild);

} // namespace zesim

#endif
