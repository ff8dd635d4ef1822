// What a facade call tells the sides this library talks to (sides.cpp), both
// outside the cross-process lock.
#ifndef ZE_SIDES_H
#define ZE_SIDES_H

namespace ze {
void PrepareSides();   // the port driver and network sides look at their files
void SidesCallEnded(); // ... and hear that the call is over
// Around fork, with the process mutex held: what the sides share with
// threads of their own stays whole in both processes.
void SidesBeforeFork();
void SidesAfterFork(bool inChild);
} // namespace ze

#endif
