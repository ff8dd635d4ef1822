// Every path a key server may take asynchronously, made once synchronously
// and once asynchronously on a server that accepts asynchronous calls: the
// completion must bring exactly the result, the data and the error of the
// synchronous call. Plain C++ (no test framework), so that the 32-bit build
// runs the same cases in a program of its own.
#ifndef ZEREC_ASYNC_PATHS_H
#define ZEREC_ASYNC_PATHS_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <ze>

namespace async_paths {

inline const char kWorld[] =
    "[World]\nservers = alpha\n"
    "[Server alpha]\nname = Alpha\naddress = 192.0.2.1\nasync = yes\nports = lpt, usb\n"
    "driver_version = 6, 40, 2402, 500, 2016, 12, 22, 0\n"
    "server_version = 3, 10, 120, 7, 2015, 3, 9, 0\n"
    "net.server.0 = 0102030405060708\nnet.cluster.0.3 = 0a0b\nnet.user.1.2 = 0c0d0e\n"
    "diag = 4f4b21\n"
    "[Port lpt]\nname = LPT1\nnumber = 0x0101\naddress = 0x378\nbus = 1\n"
    "item = Parallel|0x378\nkeys = k1, k2\n"
    "[Port usb]\nname = USB1\nnumber = 0x0201\n"
    "[Key k1]\nserial = 7\nprefix = 9\nversion = 4\nword1 = 3\nword2 = 5\ncfg18 = 1\n"
    "entry0 = 0x100, 1, 2\nentry3 = 0x14303, 0, 0, 0x07EE060F\nvalue = 50\n"
    "answer = 0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20\n"
    "[Key k2]\nserial = 8\nprefix = 1\nvalue = 60\nstatus = 00 90\n";

constexpr uint32_t kAsync = 0x20000;
constexpr uint32_t kNoDefaults = 0x40000; // the server's default flags would drop kAsync

using Call = uint32_t (*)(uint32_t handle, uint32_t flags, uint8_t *buffer, uint32_t length);

struct Case {
    const char *name;
    Call call;
    uint32_t flags;
    uint32_t length;
    const char *seed; // what the buffer holds before the call (a name asked for, data sent)
};

inline const ZebSerial kKey1 = {7, 9, 0};
inline const ZebSerial kKey2 = {8, 1, 0};
inline const ZebSerial kNoKey = {99, 9, 0};

inline uint32_t EnumPorts(uint32_t h, uint32_t f, uint8_t *b, uint32_t n)
{
    return ZebEnumPorts2(h, f, reinterpret_cast<char *>(b), n);
}
inline uint32_t QueryPort(uint32_t h, uint32_t f, uint8_t *b, uint32_t n)
{
    return ZebQueryPort2(h, f, "LPT1", b, n);
}
inline uint32_t SetPort(uint32_t h, uint32_t f, uint8_t *b, uint32_t n)
{
    return uint32_t(ZebSetPort2(h, f, "LPT1", b, n));
}
inline uint32_t ListPort(uint32_t h, uint32_t f, uint8_t *b, uint32_t n)
{
    return ZebListPort2(h, f, "LPT1", b, n);
}
inline uint32_t ListBox1(uint32_t h, uint32_t f, uint8_t *b, uint32_t n)
{
    return ZebListBox2(h, f, "LPT1", &kKey1, b, n);
}
inline uint32_t ListBox2(uint32_t h, uint32_t f, uint8_t *b, uint32_t n)
{
    return ZebListBox2(h, f, "LPT1", &kKey2, b, n);
}
inline uint32_t ListNoBox(uint32_t h, uint32_t f, uint8_t *b, uint32_t n)
{
    return ZebListBox2(h, f, "LPT1", &kNoKey, b, n);
}
inline uint32_t QueryInfo(uint32_t h, uint32_t f, uint8_t *b, uint32_t n)
{
    return ZebQueryInfo2(h, f, b, n);
}
inline uint32_t ControlWord(uint32_t h, uint32_t f, uint8_t *, uint32_t n)
{
    return uint32_t(ZebControlSystem2(h, f, nullptr, n));
}
inline uint32_t ControlData(uint32_t h, uint32_t f, uint8_t *b, uint32_t n)
{
    return uint32_t(ZebControlSystem2(h, f, b, n));
}
inline uint32_t NetServer(uint32_t h, uint32_t f, uint8_t *b, uint32_t n)
{
    return ZemQueryNetServer(h, f, b, n);
}
inline uint32_t NetCluster(uint32_t h, uint32_t f, uint8_t *b, uint32_t n)
{
    return ZemQueryNetCluster(h, f, 3, b, n);
}
inline uint32_t NetUser(uint32_t h, uint32_t f, uint8_t *b, uint32_t n)
{
    return ZemQueryNetUser(h, f, 1, 2, b, n);
}
inline uint32_t DiagSend(uint32_t h, uint32_t f, uint8_t *b, uint32_t n)
{
    return ZebDiagnose2(h, f, b, n, 0);
}
inline uint32_t DiagRead(uint32_t h, uint32_t f, uint8_t *b, uint32_t n)
{
    return ZebDiagnose2(h, f, b, n, 0);
}

inline const Case kCases[] = {
    {"EnumPorts list", EnumPorts, 0x00, 64, ""},
    {"EnumPorts list, short", EnumPorts, 0x00, 4, ""},
    {"EnumPorts next name", EnumPorts, 0x10, 64, "LPT1"},
    {"QueryPort config", QueryPort, 0x00, 16, ""},
    {"QueryPort config, long", QueryPort, 0x00, 24, ""},
    {"QueryPort name record", QueryPort, 0x10, 64, ""},
    {"QueryPort name record, offsets", QueryPort, 0x10 | 0x80000, 64, ""},
    {"QueryPort name record, short", QueryPort, 0x10, 10, ""},
    {"QueryPort item", QueryPort, 0x20, 64, ""},
    {"QueryPort item, short", QueryPort, 0x20, 3, ""},
    {"QueryPort bad sub-function", QueryPort, 0x30, 64, ""},
    {"SetPort config", SetPort, 0x00, 4, "\x78\x03\x00\x00"},
    {"SetPort bad sub-function", SetPort, 0x10, 4, "abcd"},
    {"ListPort", ListPort, 0x00, 64, ""},
    {"ListPort, short", ListPort, 0x00, 8, ""},
    {"ListPort, no room", ListPort, 0x00, 0, ""},
    {"ListBox data", ListBox1, 0x00, 208, ""},
    {"ListBox data, short", ListBox1, 0x00, 100, ""},
    {"ListBox config", ListBox1, 0x10, 20, ""},
    {"ListBox extended", ListBox1, 0x20, 44, ""},
    {"ListBox extended, key status", ListBox2, 0x20, 44, ""},
    {"ListBox no such key", ListNoBox, 0x10, 20, ""},
    {"QueryInfo driver record", QueryInfo, 0x11, 16, ""},
    {"QueryInfo both records", QueryInfo, 0x13, 32, ""},
    {"QueryInfo server record", QueryInfo, 0x12, 16, ""},
    {"QueryInfo records, short", QueryInfo, 0x13, 20, ""},
    {"QueryInfo driver text", QueryInfo, 0x21, 64, ""},
    {"QueryInfo both texts", QueryInfo, 0x23, 128, ""},
    {"QueryInfo text, short", QueryInfo, 0x21, 4, ""},
    {"QueryInfo version text", QueryInfo, 0x31, 64, ""},
    {"ControlSystem word", ControlWord, 0x00, 1, ""},
    {"ControlSystem data", ControlData, 0x10, 2, "ab"},
    {"ControlSystem 0x20", ControlWord, 0x20, 1, ""},
    {"QueryNetServer", NetServer, 0x80000, 16, ""},
    {"QueryNetServer, short", NetServer, 0x80000, 4, ""},
    {"QueryNetCluster", NetCluster, 0x80000, 16, ""},
    {"QueryNetUser", NetUser, 0x80000, 16, ""},
    {"Diagnose send", DiagSend, 0x30, 4, "abc"},
    {"Diagnose read", DiagRead, 0x00, 16, ""},
    {"Diagnose read, short", DiagRead, 0x00, 2, ""},
};

struct Outcome {
    uint32_t result = 0, error = 0;
    std::vector<uint8_t> bytes;
};

// The buffer is the same for both calls, so that addresses in it agree.
inline uint8_t *Buffer()
{
    alignas(8) static uint8_t buf[256];
    return buf;
}

inline void Seed(const Case &c)
{
    std::memset(Buffer(), 0xAA, 256);
    std::memcpy(Buffer(), c.seed, std::strlen(c.seed) + 1);
}

inline std::string Show(const Outcome &o)
{
    char head[64];
    std::snprintf(
        head, sizeof head, "result %u error %u bytes", unsigned(o.result), unsigned(o.error));
    std::string s = head;
    for (std::size_t i = 0; i < o.bytes.size() && i < 48; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, " %02x", o.bytes[i]);
        s += b;
    }
    return s;
}

// Empty when the asynchronous call completed like the synchronous one;
// otherwise what differed.
inline std::string Compare(const Case &c, uint32_t server)
{
    Outcome sync, async;
    Seed(c);
    ZebSetLastError(0);
    sync.result = c.call(server, c.flags | kNoDefaults, Buffer(), c.length);
    sync.error = ZebGetLastError();
    sync.bytes.assign(Buffer(), Buffer() + 256);

    Seed(c);
    ZebSetLastError(0);
    const uint32_t id = c.call(server, c.flags | kNoDefaults | kAsync, Buffer(), c.length);
    if (int32_t(id) < 0 && int32_t(id) >= -0x7FFF) {
        uint32_t result = 0;
        if (!ZebIsComplete(int32_t(id), &result))
            return "the action did not complete";
        async.result = result;
    } else {
        async.result = id; // refused at once: the immediate outcome counts
    }
    async.error = ZebGetLastError();
    async.bytes.assign(Buffer(), Buffer() + 256);
    if (sync.result == async.result && sync.error == async.error && sync.bytes == async.bytes)
        return "";
    return "sync " + Show(sync) + "; async " + Show(async);
}

// Runs every case on a freshly opened server; `report(name, difference)` for
// each case. False when the server could not be opened.
template<typename Report> bool RunAll(Report report)
{
    const uint32_t server = ZeOpenSubSystem("async", "alpha");
    if (server < 16)
        return false;
    for (const Case &c : kCases)
        report(c.name, Compare(c, server));
    ZeReleaseSubSystem(server);
    return true;
}

} // namespace async_paths

#endif
