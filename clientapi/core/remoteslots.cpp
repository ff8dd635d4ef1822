// This process's remote system slots (hostshare.h): the table that names a
// key server's remote-system record by a small index, which a subsystem
// record in the segment can hold. Process-local; touches nothing shared.
#include "hostshare.h"

#include <pthread.h>
#include <stdlib.h>

#include "locks.h"

namespace {

struct RemoteSystemSlot {
    uint32_t inUse; // the slot's own index while used, 0 when free
    uintptr_t value;
};
constexpr uint32_t kRemoteSlots = 65535;
RemoteSystemSlot *gpRmtSys = nullptr;
pthread_mutex_t gRmtMutex = PTHREAD_MUTEX_INITIALIZER;

RemoteSystemSlot *RemoteTable()
{
    if (!gpRmtSys)
        gpRmtSys = static_cast<RemoteSystemSlot *>(calloc(kRemoteSlots, sizeof(RemoteSystemSlot)));
    return gpRmtSys;
}

} // namespace

uintptr_t GetRemoteSystem(const uint32_t *index)
{
    if (!index)
        return 0;
    uint32_t i = *index;
    if (i > 0xFFFE)
        return i;
    MutexScope guard(gRmtMutex);
    RemoteSystemSlot *t = RemoteTable();
    return t ? t[i].value : 0;
}

void *LookUpRemoteSystem(uint32_t index)
{
    if (index == 0 || index > 0xFFFE)
        return nullptr;
    MutexScope guard(gRmtMutex);
    RemoteSystemSlot *t = RemoteTable();
    return t && t[index].inUse == index ? reinterpret_cast<void *>(t[index].value) : nullptr;
}

uint32_t AddRemoteSystem(uintptr_t value)
{
    MutexScope guard(gRmtMutex);
    if (RemoteSystemSlot *t = RemoteTable()) {
        for (uint32_t i = 1; i < kRemoteSlots; ++i) {
            if (t[i].inUse == 0) {
                t[i].inUse = i;
                t[i].value = value;
                return i;
            }
        }
    }
    return 0;
}

void RemoveRemoteSystem(uintptr_t value)
{
    MutexScope guard(gRmtMutex);
    if (RemoteSystemSlot *t = RemoteTable()) {
        for (uint32_t i = 1; i < kRemoteSlots; ++i) {
            if (t[i].value == value) {
                t[i].inUse = 0;
                t[i].value = 0;
                break;
            }
        }
    }
}

void FreeRemoteSystems()
{
    MutexScope guard(gRmtMutex);
    free(gpRmtSys);
    gpRmtSys = nullptr;
}
