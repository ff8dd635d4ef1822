// System information, thread identities, sleeping and the system error number.
#include "vrn/system.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace vrn {

namespace {
// Keeps process-wide state: a system information record made on first request or by AutoInit, and
// thread identities whose copies share one counted record. GetSystemInfo hands out the shared
// pointer, and ReleaseSystemInfo merely clears the caller's copy of it. A fresh ThreadId allocates
// a record for the calling thread, copies add holders to it, and Release either drops a holder or
// frees the record.
SystemInfoImpl *systemInfo = nullptr;
CriticalSection *threadIdLock = nullptr;
std::atomic<std::size_t> liveRecords(0);
} // namespace

bool SystemInfoImpl::LineEndsAreBlanks(const SystemInfoImpl *)
{
    return true;
}

void GetSystemInfo(SystemInfoImpl *&out)
{
    if (!systemInfo) {
        systemInfo = new SystemInfoImpl;
        new TSingleton<SystemInfoImpl>(systemInfo, &systemInfo);
    }
    out = systemInfo;
}

void ReleaseSystemInfo(SystemInfoImpl *&info)
{
    info = nullptr;
}

template<> void AutoInit<SystemInfoImpl>::Init()
{
    if (!object)
        object = new SystemInfoImpl;
    // A record that GetSystemInfo already made stays in use; Exit then leaves it alone and frees
    // just object.
    if (!systemInfo)
        systemInfo = object;
}

template<> void AutoInit<SystemInfoImpl>::Exit()
{
    // Withdraw the record before freeing it, so that a later access creates a new one.
    if (systemInfo == object)
        systemInfo = nullptr;
    delete object;
    object = nullptr;
}

struct ThreadId::Record {
    std::uint64_t thread;
    // Counts holders beyond the first: 0 means a single holder, and a ThreadId copied twice has 2.
    std::uint32_t extraHolders;
};

ThreadId::ThreadId() : record(new Record {static_cast<std::uint64_t>(pthread_self()), 0})
{
    ++liveRecords;
}

ThreadId::ThreadId(const ThreadId &other) : record(other.record)
{
    if (record)
        ++record->extraHolders;
}

ThreadId &ThreadId::operator=(const ThreadId &other)
{
    // Handles that already share a record need no change; without this test, self-assignment would
    // release the record and lose it.
    if (record != other.record) {
        Release();
        record = other.record;
        if (record)
            ++record->extraHolders;
    }
    return *this;
}

ThreadId::~ThreadId()
{
    Release();
}

void ThreadId::Release()
{
    if (!record)
        return;
    if (record->extraHolders > 0) {
        --record->extraHolders;
        record = nullptr;
        return;
    }
    if (!threadIdLock) {
        threadIdLock = new CriticalSection;
        new TSingleton<CriticalSection>(threadIdLock, &threadIdLock);
    }
    {
        AutoLock lock(*threadIdLock);
        if (record->thread != 0 && record->extraHolders > 0) {
            --record->extraHolders;
            record = nullptr;
        } else {
            record->thread = 0;
        }
    }
    if (record) {
        delete record;
        --liveRecords;
    }
    record = nullptr;
}

bool ThreadId::operator<(const ThreadId &other) const
{
    // A handle without a record compares as thread 0.
    return Thread() < other.Thread();
}

std::uint64_t ThreadId::Thread() const
{
    return record ? record->thread : 0;
}

std::size_t ThreadId::LiveRecords()
{
    return liveRecords.load();
}

int Sleep(int milliseconds)
{
    // Unsigned 32-bit arithmetic, as the interval is defined; no signed overflow.
    const std::uint32_t micros = static_cast<std::uint32_t>(milliseconds) * 1000u;
    return usleep(micros);
}

int GetErrno()
{
    return errno;
}

int SetErrno(int value)
{
    // Must be read before the next line overwrites it.
    const int previous = errno;
    errno = value;
    return previous;
}

} // namespace vrn
