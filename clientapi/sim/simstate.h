// The process's current simulated world, read from the world file named by
// ZESIM_FILE (default "/etc/drov/SELVANE/ZESIM.INI") and read again when the
// file has changed. Used only inside the facade's locks.
#ifndef ZE_SIM_SIMSTATE_H
#define ZE_SIM_SIMSTATE_H

#include "simworld.h"

namespace zesim {

// Checks the file (at most once per facade call: the entry operations of the
// port driver side and of the network side call it) and returns the world.
// A missing or unreadable file is an empty world.
World &Refresh();

// The world as last read, without looking at the file.
World &Current();

// Makes the next Refresh read the file even when it looks unchanged.
void ForceReload();

} // namespace zesim

#endif
