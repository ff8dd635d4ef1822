// System information, thread identities, sleeping, the system error number and the
// byte and word helpers.
#ifndef VRN_SYSTEM_H
#define VRN_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vrn/init.h"

namespace vrn {

// The process's system-information record.
class SystemInfoImpl {
public:
    SystemInfoImpl() {}
    virtual ~SystemInfoImpl() {}
    // Whether line ends count as blanks for the text scanner: always true.
    static bool LineEndsAreBlanks(const SystemInfoImpl *info);

private:
    SystemInfoImpl(const SystemInfoImpl &) = delete;
    SystemInfoImpl &operator=(const SystemInfoImpl &) = delete;
};

// out becomes the process-wide record, created on first use when no initialiser
// published one.
void GetSystemInfo(SystemInfoImpl *&out);
// Ends one access: clears the caller's pointer, the record lives on.
void ReleaseSystemInfo(SystemInfoImpl *&info);

// The system-information initialiser: Init publishes its record when none is
// published yet; Exit deletes it and withdraws it when it is the published one.
template<> void AutoInit<SystemInfoImpl>::Init();
template<> void AutoInit<SystemInfoImpl>::Exit();

// A shared handle on the identity of one thread, ordered by the thread's system
// identifier. Handles on one record are made and released by the thread it names.
class ThreadId {
public:
    // A new identity record for the calling thread.
    ThreadId();
    // Shares other's record.
    ThreadId(const ThreadId &other);
    ThreadId &operator=(const ThreadId &other);
    ~ThreadId();

    bool operator<(const ThreadId &other) const;
    // The thread's system identifier (0 for a released handle).
    std::uint64_t Thread() const;

    // Number of identity records alive in the process (for checks).
    static std::size_t LiveRecords();

private:
    struct Record;
    void Release();

    Record *record;
};

// Suspends the calling thread for milliseconds (the microseconds taken as 32 bits);
// the result of usleep.
int Sleep(int milliseconds);
// The calling thread's system error number.
int GetErrno();
// Sets it and returns the number it replaced.
int SetErrno(int value);

// Byte and word helpers; memory in the processor's byte order, at any alignment.
constexpr std::uint8_t LoByte(std::uint16_t w)
{
    return static_cast<std::uint8_t>(w & 0xFF);
}
constexpr std::uint8_t HiByte(std::uint16_t w)
{
    return static_cast<std::uint8_t>(w >> 8);
}
constexpr std::uint16_t LoWord(std::uint32_t v)
{
    return static_cast<std::uint16_t>(v & 0xFFFF);
}
constexpr std::uint16_t HiWord(std::uint32_t v)
{
    return static_cast<std::uint16_t>(v >> 16);
}
// Low part first.
constexpr std::uint16_t MakeWord(std::uint8_t low, std::uint8_t high)
{
    return static_cast<std::uint16_t>((high << 8) | low);
}
constexpr std::uint32_t MakeLong(std::uint16_t low, std::uint16_t high)
{
    return (static_cast<std::uint32_t>(high) << 16) | low;
}
constexpr std::uint8_t Byte0(std::uint32_t v)
{
    return static_cast<std::uint8_t>(v);
}
constexpr std::uint8_t Byte1(std::uint32_t v)
{
    return static_cast<std::uint8_t>(v >> 8);
}
constexpr std::uint8_t Byte2(std::uint32_t v)
{
    return static_cast<std::uint8_t>(v >> 16);
}
constexpr std::uint8_t Byte3(std::uint32_t v)
{
    return static_cast<std::uint8_t>(v >> 24);
}

namespace detail {
template<class T> inline T LoadRaw(const void *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template<class T> inline void *StoreRaw(void *p, T value)
{
    std::memcpy(p, &value, sizeof value);
    return p;
}
} // namespace detail

inline std::uint16_t GetUInt16(const void *p)
{
    return detail::LoadRaw<std::uint16_t>(p);
}
inline void *SetUInt16(void *p, std::uint16_t value)
{
    return detail::StoreRaw(p, value);
}
inline std::uint32_t GetUInt32(const void *p)
{
    return detail::LoadRaw<std::uint32_t>(p);
}
inline void *SetUInt32(void *p, std::uint32_t value)
{
    return detail::StoreRaw(p, value);
}
// Returns the number of bytes written, 4.
inline int PutUInt32(void *p, std::uint32_t value)
{
    detail::StoreRaw(p, value);
    return 4;
}

} // namespace vrn

#endif
