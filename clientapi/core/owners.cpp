// The owner records (hostshare_parts.h): which process made each entry of
// the handle table, in a companion segment of their own, and the reclaim of
// the entries whose maker is certainly gone. Frees what it reclaims through
// the handle table, as any free does, under the segment lock.
#include "hostshare_parts.h"

#include <algorithm>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace hostshare {

namespace {

// ---------------------------------------------------------- owner records
// Which process made each entry, so that the entries of processes that were
// killed can be reclaimed. A companion segment of this implementation (key
// 'O') keeps them, leaving the shared segment's layout as every build reads
// it. One record of 24 bytes an entry index, the same in 32- and 64-bit
// builds: u32 pid (0: no record), u32 type, u32 dataOffset, u32 pid
// namespace (0: not known), u64 start time (clock ticks after boot; 0: not
// known). Entries without a record are never reclaimed.
constexpr uint32_t kOwnerRecordSize = 24;
constexpr size_t kOwnerTableSize = size_t(kMaxHandles) * kOwnerRecordSize;
uint8_t *gpOwners = nullptr;

// The start time of a process, from /proc; false when it has no entry there.
bool StartTimeOf(pid_t pid, uint64_t *start)
{
    char path[32], text[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    // The name in parentheses may hold anything; the start time is the 22nd
    // field, the 20th after the name.
    const char *p = strrchr(text, ')');
    for (int field = 2; p && field < 22; ++field)
        p = strchr(p + 1, ' ');
    *start = p ? strtoull(p + 1, nullptr, 10) : 0;
    return p != nullptr;
}

struct Identity {
    pid_t pid;
    uint32_t pidNamespace; // 0: not known
    uint64_t start;        // 0: not known
    bool procIsOurs;       // /proc numbers processes as getpid() does
};

// This process as its records name it, read again after a fork. What could
// not be read (no descriptor to spare, no /proc) is tried again at the next
// use; a /proc of another pid namespace (one that names another process
// /proc/self than getpid() does) gives no start time at all.
const Identity &Self()
{
    static Identity self = {0, 0, 0, false};
    static bool settled = false;
    const pid_t pid = SelfPid();
    if (self.pid != pid) {
        self = {pid, 0, 0, false};
        settled = false;
    }
    if (!settled) {
        struct stat st;
        if (self.pidNamespace == 0 && stat("/proc/self/ns/pid", &st) == 0)
            self.pidNamespace = uint32_t(st.st_ino);
        char link[32];
        const ssize_t n = readlink("/proc/self", link, sizeof link - 1);
        if (n > 0) {
            link[n] = '\0';
            self.procIsOurs = strtol(link, nullptr, 10) == long(pid);
            if (self.procIsOurs && !StartTimeOf(pid, &self.start))
                self.start = 0;
            settled = self.pidNamespace != 0 && (!self.procIsOurs || self.start != 0);
        }
    }
    return self;
}

} // namespace

bool RecordOwner(uint32_t index, uint32_t type, uint32_t dataOffset, uint64_t *start)
{
    const Identity &self = Self();
    *start = self.start;
    if (!gpOwners)
        return false;
    uint8_t *r = gpOwners + size_t(index) * kOwnerRecordSize;
    // The pid last: a record cut short is no record.
    ZeStore32(r, 0);
    ZeStore32(r + 4, type);
    ZeStore32(r + 8, dataOffset);
    ZeStore32(r + 12, self.pidNamespace);
    ZeStore64(r + 16, self.start);
    ZeStore32(r, uint32_t(self.pid));
    return true;
}

void MoveOwnerOffset(uint32_t index, uint32_t dataOffset)
{
    if (gpOwners)
        ZeStore32(gpOwners + size_t(index) * kOwnerRecordSize + 8, dataOffset);
}

void ForgetOwner(uint32_t index)
{
    if (gpOwners)
        ZeStore32(gpOwners + size_t(index) * kOwnerRecordSize, 0);
}

void AttachOwners(bool formatted)
{
    if (!gpOwners) {
        int id = shmget(GetIpcKey('O'), kOwnerTableSize, IPC_CREAT | kShmMode);
        void *p = id < 0 ? reinterpret_cast<void *>(-1) : shmat(id, nullptr, 0);
        if (p == reinterpret_cast<void *>(-1))
            return; // no records: nothing is reclaimed
        gpOwners = static_cast<uint8_t *>(p);
    }
    if (formatted)
        memset(gpOwners, 0, kOwnerTableSize);
}

void DetachOwners()
{
    if (!gpOwners)
        return;
    shmdt(gpOwners);
    gpOwners = nullptr;
}

namespace {

// True when the process of a record certainly no longer runs: no process of
// that pid, or, when both start times are known from a /proc of this pid
// namespace, one that started at another time.
bool OwnerGone(pid_t pid, uint64_t start, bool procIsOurs)
{
    uint64_t now = 0;
    if (start != 0 && procIsOurs && StartTimeOf(pid, &now) && now != 0)
        return now != start;
    return kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

bool InheritedEntryLost(uint32_t index)
{
    if (index >= kMaxHandles || !gpOwners)
        return false;
    const Owned &own = gOwned[index];
    const pid_t maker = gOwnerPid[index].load(std::memory_order_relaxed);
    if (own.type == 0 || !own.recorded || maker == SelfPid())
        return false;
    const uint8_t *r = gpOwners + size_t(index) * kOwnerRecordSize;
    return pid_t(ZeLoad32(r)) != maker || ZeLoad32(r + 4) != own.type ||
        ZeLoad32(r + 8) != own.dataOffset || ZeLoad64(r + 16) != own.start;
}

namespace {

// The last reclaim by this process; guarded by the segment lock.
struct timespec gLastReclaim = {0, 0};

} // namespace

bool ReclaimDue()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    if (gLastReclaim.tv_sec != 0 && now.tv_sec - gLastReclaim.tv_sec < 1)
        return false;
    gLastReclaim = now;
    return true;
}

uint32_t ReclaimDeadOwners(uint8_t *base, bool *corrupt)
{
    Header h;
    if (!gpOwners || !ReadHeader(base, h))
        return 0;
    const Identity self = Self();
    if (self.pidNamespace == 0)
        return 0; // which records are of this pid namespace is not known
    struct Verdict {
        pid_t pid;
        uint64_t start;
        bool gone;
    };
    std::vector<Verdict> seen;
    uint32_t freed = 0;
    for (uint32_t i = 0; i < h.highWater; ++i) {
        const uint8_t *r = gpOwners + size_t(i) * kOwnerRecordSize;
        const pid_t pid = pid_t(ZeLoad32(r));
        const uint32_t type = ZeLoad32(r + 4), offset = ZeLoad32(r + 8);
        const uint64_t start = ZeLoad64(r + 16);
        // Another pid namespace numbers its processes otherwise: left alone.
        if (pid <= 0 || ZeLoad32(r + 12) != self.pidNamespace || type == kHandleFree)
            continue;
        const uint8_t *entry = EntryAt(base, h, i);
        if (ZeLoad32(entry) != type || ZeLoad32(entry + 4) != offset)
            continue; // the record is not of this entry's handle
        bool gone = false;
        if (pid == self.pid) {
            // This process's own, unless one that had this pid before and
            // another known start time wrote it.
            if (start == 0 || self.start == 0 || start == self.start)
                continue;
            gone = true;
        } else if (auto known = std::find_if(seen.begin(), seen.end(),
                       [&](const Verdict &v) { return v.pid == pid && v.start == start; });
                   known != seen.end()) {
            gone = known->gone;
        } else {
            gone = OwnerGone(pid, start, self.procIsOurs);
            seen.push_back({pid, start, gone});
        }
        if (!gone)
            continue;
        FreeEntry(base, h, i, type, offset, corrupt);
        ++freed;
    }
    if (freed != 0)
        TrimAndShrink(base, corrupt);
    return freed;
}

} // namespace hostshare
