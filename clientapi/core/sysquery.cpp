// System, status, version and error-text queries, control requests and the
// server list. The local subsystem answers here; a key server through the
// network side.
#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "callframe.h"
#include "cfgsections.h"
#include "errtexts.h"
#include "locks.h"
#include "memhandles.h"
#include "netside.h"
#include "portdriver.h"
#include "servers.h"
#include "upcase.h"
#include "ze_records.h"
#include "ze_system.h"
#include "zebytes.h"

namespace ze {
namespace {

constexpr uint32_t kSubMask = ZEB_SUBFUNCTION_MASK;
constexpr uint32_t kServerRecordBytes = 2 + kRemoteRecordBytes + 2;
constexpr std::size_t kMaxVersionText = 200;
constexpr uint16_t kStatusWord = 0x03D0;

// ZebQueryInfo2's flag bits: the driver's record or text, the server's, and
// the version as text whatever the sub-function.
constexpr uint32_t kInfoDriver = 0x01;
constexpr uint32_t kInfoServer = 0x02;
constexpr uint32_t kInfoBoth = kInfoDriver | kInfoServer;
constexpr uint32_t kInfoText = 0x08;

const ZebVersion kRuntimeVersion = {6, 40, 2402, 500, 2016, 12, 22, 0};

// The version text: an optional prefix (by kind), the numbers, and with
// `withDate` " of MM/DD/YYYY". Copied with its NUL when both fit; the
// result is the text's length, else 0.
uint32_t FormatVersionText(
    int kind, const ZebVersion &v, char *destination, std::size_t size, bool withDate)
{
    const char *prefix = "";
    switch (kind) {
    case 508:
        prefix = "Local Driver:\t";
        break;
    case 509:
        prefix = "Server:\t\t";
        break;
    case 510:
        prefix = "Server Driver:\t";
        break;
    case 511:
        prefix = "Calling Driver:\t";
        break;
    case 512:
        prefix = "Kernel Driver:\t";
        break;
    default:
        break;
    }
    char text[128];
    int n = snprintf(text, sizeof text, "%s%u.%02u.%u.%03u", prefix, unsigned(v.major),
        unsigned(v.minor), unsigned(v.build), unsigned(v.revision));
    if (withDate && n > 0 && std::size_t(n) < sizeof text)
        n += snprintf(text + n, sizeof text - std::size_t(n), " of %02u/%02u/%04u",
            unsigned(v.month), unsigned(v.day), unsigned(v.year));
    if (n <= 0 || std::size_t(n) >= sizeof text || !destination || std::size_t(n) + 1 > size)
        return 0;
    std::memcpy(destination, text, std::size_t(n) + 1);
    return uint32_t(n);
}

uint32_t QuerySystemLocalOrServer(uint32_t flags, uint8_t *out, uint32_t length)
{
    const SubSystemRecord *rec = gctxCall.record;
    uint32_t subsystemFlags = 0, optionBits = 0;
    std::memcpy(&subsystemFlags, &rec->subsystemFlags, 4);
    std::memcpy(&optionBits, &rec->optionBits, 4);
    switch (flags & kSubMask) {
    case 0x00: {
        const uint32_t size = sizeof(ZebSystem);
        if (length < size)
            return size; // the size, without an error
        if (!out) {
            SetCallError(ZEB_ERR_INVALID_ADDRESS);
            return 0;
        }
        std::memset(out, 0, size);
        uint32_t word = subsystemFlags & 7;
        if (optionBits & 1)
            word |= 0x200000;
        if (optionBits & 2)
            word |= 0x400000;
        if (optionBits & 4)
            word |= 0x800000;
        ZeStore32(out, word);
        if (gctxCall.subsystemFlags & kSubsystemRemoteSlot) {
            NetCall c = BeginNetCall();
            const uint32_t r = Network().QuerySystem(c, out, length);
            EndNetCall(c);
            return r;
        }
        ZeStore16(out + offsetof(ZebSystem, value26), 1);
        ZeStore16(out + offsetof(ZebSystem, value21), 0xFFF0);
        return size;
    }
    case 0x10: {
        const bool server = subsystemFlags == kSubsystemRemoteSlot;
        const uint32_t need = server ? kServerRecordBytes : 4;
        if (length < need) {
            SetCallError(ZEB_ERR_AREA_TOO_SMALL);
            return need;
        }
        if (!out) {
            SetCallError(ZEB_ERR_INVALID_ADDRESS);
            return 0;
        }
        if (!server) {
            std::memset(out, 0, 4);
            return 4;
        }
        // Only the process that opened the server holds its record.
        const uint8_t *remote = CallRemoteRecord();
        if (!remote) {
            SetCallError(ZEB_ERR_INVALID_PARAM);
            return 0;
        }
        uint32_t sum = 0;
        for (uint32_t i = 0; i < kRemoteRecordBytes; ++i)
            sum += remote[i];
        ZeStore16(out, uint16_t(kRemoteRecordBytes));
        std::memcpy(out + 2, remote, kRemoteRecordBytes);
        ZeStore16(out + 2 + kRemoteRecordBytes, uint16_t(sum & 0xFFFF));
        return need;
    }
    case 0x20: {
        std::string address;
        if (subsystemFlags == kSubsystemRemoteSlot) {
            NetCall c = BeginNetCall();
            const bool ok = Network().QueryAddress(c, address);
            EndNetCall(c);
            if (!ok)
                return 0;
        }
        const uint32_t n = uint32_t(address.size());
        if (length <= n)
            return n + 1; // the size, without an error
        if (!out) {
            SetCallError(ZEB_ERR_INVALID_ADDRESS);
            return 0;
        }
        std::memcpy(out, address.c_str(), n + 1);
        return n;
    }
    case 0x30:
        SetCallError(ZEB_ERR_NO_FUNCTION);
        return 0;
    default:
        SetCallError(ZEB_ERR_COMMAND);
        return 0;
    }
}

// Copies an answer of `need` bytes (texts: characters + 1); a length of 0
// asks for the size without an error.
uint32_t CopyAnswer(void *buffer, uint32_t length, const void *answer, uint32_t need, bool text)
{
    if (!buffer || length < need) {
        if (length != 0)
            SetCallError(ZEB_ERR_AREA_TOO_SMALL);
        return need;
    }
    if (need)
        std::memcpy(buffer, answer, need);
    return text ? need - 1 : need;
}

// The table of the error texts as the profile and LANG choose it now.
int CurrentErrorTable()
{
    char value[256];
    ReadProfileValue(2, "ZELANG", value, sizeof value - 1);
    value[sizeof value - 1] = '\0';
    return ChooseErrorTable(value, getenv("LANG"));
}

// Sub-function 0x00: the text of the last error.
uint32_t ErrorTextAnswer(void *buffer, uint32_t length)
{
    EnterApiLockForQuery(1);
    const uint32_t code = LoadLastError();
    LeaveApiLockForQuery(1);
    if (code > kLastErrorCode) {
        SetCallError(ZEB_ERR_INVALID_PARAM);
        return 0;
    }
    const char *text = ErrorText(CurrentErrorTable(), code);
    if (!text || !*text) {
        SetCallError(ZEB_ERR_INVALID_PARAM);
        return 0;
    }
    return CopyAnswer(buffer, length, text, uint32_t(std::strlen(text)) + 1, true);
}

// Sub-functions 0x20 and 0x30, and 0x10 with kInfoText: the version text of
// the driver, of the server, or both '|'-separated.
uint32_t VersionTextAnswer(uint32_t handle, uint32_t flags, const ZebVersion &driver,
    const ZebVersion &server, void *buffer, uint32_t length)
{
    std::string text;
    char piece[128];
    if ((flags & kInfoDriver) || (flags & kInfoBoth) == 0) {
        uint32_t n = FormatVersionText(0, driver, piece, sizeof piece, true);
        if (n && n <= kMaxVersionText)
            text = piece;
    }
    if ((flags & kInfoServer) && handle != ZEB_LOCAL_SUBSYSTEM && (server.major || server.minor)) {
        uint32_t n = FormatVersionText(0, server, piece, sizeof piece, true);
        const std::size_t add = n + ((flags & kInfoDriver) ? 1 : 0);
        if (n && text.size() + add <= kMaxVersionText) {
            if (flags & kInfoDriver)
                text += '|';
            text += piece;
        }
    }
    if (text.empty()) {
        SetCallError(ZEB_ERR_INVALID_PARAM);
        return 0;
    }
    return CopyAnswer(buffer, length, text.c_str(), uint32_t(text.size()) + 1, true);
}

// Sub-function 0x10: the records as binary data, the driver's, the
// server's, or both.
uint32_t VersionRecordsAnswer(uint32_t flags, const ZebVersion &driver, const ZebVersion &server,
    void *buffer, uint32_t length)
{
    uint8_t records[32];
    uint32_t recordBytes = 0;
    if (!(flags & kInfoServer)) {
        std::memcpy(records, &driver, 16);
        recordBytes = 16;
    } else if (flags & kInfoDriver) {
        std::memcpy(records, &driver, 16);
        recordBytes = 16;
        if (server.major) {
            std::memcpy(records + 16, &server, 16);
            recordBytes = 32;
        }
    } else if (server.major) {
        std::memcpy(records, &server, 16);
        recordBytes = 16;
    }
    return CopyAnswer(buffer, length, records, recordBytes, false);
}

// ZebQueryInfo2: the versions of the call's subsystem (asked of a key
// server), then the answer of its sub-function.
uint32_t QueryInfo(uint32_t handle, uint32_t flags, void *buffer, uint32_t length)
{
    const uint32_t sub = flags & kSubMask;
    ZebVersion driver {}, server {};
    if (handle == 0) {
        ResetCallContext();
        if ((flags & 0x30) == 0 || (flags & kInfoServer)) {
            SetCallError(ZEB_ERR_INVALID_PARAM);
            return 0;
        }
        if (length != 0 && !ResolveBuffer(buffer, length))
            return 0;
        driver = kRuntimeVersion;
    } else {
        if (!BeginHandleCall(handle, flags))
            return 0;
        if (length != 0 && !ResolveBuffer(buffer, length))
            return 0;
        const bool versions = sub == 0x10 || sub == 0x20 || sub == 0x30;
        if (!CallOnServer()) {
            if (versions && (flags & kInfoBoth) == kInfoServer)
                return 0; // server record only: none here
            driver = kRuntimeVersion;
        } else if (versions) {
            // Both records are asked for; the caller's bits pick from them.
            uint8_t both[32] = {};
            NetCall c = BeginNetCall();
            c.flags = 0x10 | kInfoBoth;
            const bool got = Network().QueryInfo(c, both);
            EndNetCall(c);
            if (!got || CallError() != 0)
                return 0;
            std::memcpy(&driver, both, 16);
            std::memcpy(&server, both + 16, 16);
        }
    }
    if (sub > 0x30) {
        SetCallError(ZEB_ERR_COMMAND);
        return 0;
    }
    if (sub == 0x00)
        return ErrorTextAnswer(buffer, length);
    if (sub == 0x20 || sub == 0x30 || (flags & kInfoText))
        return VersionTextAnswer(handle, flags, driver, server, buffer, length);
    return VersionRecordsAnswer(flags, driver, server, buffer, length);
}

// The first entry of the '|'-separated list that equals word (letter case
// ignored); null when none.
const char *FindListItem(const char *word, std::size_t wordLength, const char *list)
{
    for (const char *entry = list;;) {
        if (_memicmp(entry, word, wordLength) == 0 &&
            (entry[wordLength] == '|' || entry[wordLength] == '\0'))
            return entry;
        const char *bar = std::strchr(entry, '|');
        if (!bar)
            return nullptr;
        entry = bar + 1;
    }
}

// n characters of text go out with a NUL when they are shorter than the
// length (clearing the preset error); else error 5 and n + 1.
uint32_t CopyListText(char *buffer, uint32_t length, const char *text, uint32_t n)
{
    if (n >= length) {
        SetCallError(ZEB_ERR_AREA_TOO_SMALL);
        return n + 1;
    }
    if (!buffer) {
        SetCallError(ZEB_ERR_INVALID_ADDRESS);
        return 0;
    }
    CopyStringN(buffer, text, n);
    SetCallError(0);
    return n;
}

uint32_t SelectListItem(const std::string &list, uint32_t flags, char *buffer, uint32_t length)
{
    switch (flags & kSubMask) {
    case 0x00:
        return CopyListText(buffer, length, list.c_str(), uint32_t(list.size()));
    case 0x10: {
        // The name asked for lies in the buffer, read no further than its
        // length; a null buffer holds the empty name.
        const std::size_t bound = length < kMaxServerText ? length : kMaxServerText;
        const std::size_t wordLength = buffer ? strnlen(buffer, bound) : 0;
        if (wordLength >= kMaxServerText) {
            SetCallError(ZEB_ERR_INVALID_ADDRESS);
            return 0;
        }
        std::string word(buffer ? buffer : "", wordLength);
        // No server at all ends the enumeration at once.
        if (list.empty())
            return 0;
        const char *entry = list.c_str();
        if (!word.empty()) {
            const char *found = FindListItem(word.c_str(), word.size(), list.c_str());
            if (!found) {
                SetCallError(ZEB_ERR_INVALID_PARAM);
                return 0;
            }
            const char *bar = std::strchr(found, '|');
            if (!bar)
                return 0; // the last entry: the preset 105 ends the enumeration
            entry = bar + 1;
        }
        const char *end = std::strchr(entry, '|');
        uint32_t n = uint32_t(end ? std::size_t(end - entry) : std::strlen(entry));
        if (n == 0)
            n = 1;
        return CopyListText(buffer, length, entry, n);
    }
    default:
        SetCallError(ZEB_ERR_COMMAND);
        return 0;
    }
}

bool ForwardControl(uint32_t subfunction, uint32_t word, const void *data, uint32_t length)
{
    NetCall c = BeginNetCall();
    const bool ok = Network().Control(c, subfunction, word, data, length);
    EndNetCall(c);
    return ok;
}

bool ControlSystem(uint32_t flags, void *data, uint32_t length, uint32_t capacity)
{
    const uint32_t sub = flags & kSubMask;
    if (sub == 0x10) {
        if ((length & 1) || length > 4096) {
            SetCallError(ZEB_ERR_INVALID_PARAM);
            return false;
        }
        if (!CallOnServer()) {
            SetCallError(ZEB_ERR_COMMAND);
            return false;
        }
        // Data that is not there, or that a memory handle cannot hold, is
        // refused like an odd length.
        if (length > capacity || (length && !data)) {
            SetCallError(ZEB_ERR_INVALID_PARAM);
            return false;
        }
        return ForwardControl(0x10, 0, data, length);
    }
    if (sub != 0x00 && sub != 0x20 && sub != 0x30) {
        SetCallError(ZEB_ERR_COMMAND);
        return false;
    }
    if (data) {
        SetCallError(ZEB_ERR_INVALID_PARAM);
        return false;
    }
    switch (sub) {
    case 0x00:
        if (!CallOnServer()) {
            if (int e = LocalPorts().Control(length)) {
                SetCallError(e);
                return false;
            }
            return true;
        }
        if (length & 2) {
            fZedSubSysProfileRead = false;
            Network().ClearConfigMark();
        }
        return ForwardControl(0x00, length, nullptr, 0);
    case 0x20:
        if (!CallOnServer()) {
            SetCallError(ZEB_ERR_COMMAND);
            return false;
        }
        return ForwardControl(0x20, length, nullptr, 0);
    default: { // 0x30
        if (length == 0) {
            if (gctxCall.isAsynchronous) {
                SetCallError(ZEB_ERR_INVALID_PARAM);
                return false;
            }
            FreeSystemActions(gctxCall.recordKey);
            return true;
        }
        AsyncAction *action = LookUpAction(int32_t(length));
        // The call's own action is finished by this call; it is not dropped.
        if (action && action == gctxCall.pendingAction) {
            SetCallError(ZEB_ERR_INVALID_PARAM);
            return false;
        }
        if (action)
            FreeAction(action);
        return true;
    }
    }
}

} // namespace
} // namespace ze

using namespace ze;

ZE_API uint32_t ZebQuerySystem2(uint32_t handle, uint32_t flags, void *buffer, uint32_t length)
{
    return WithApiFrame<uint32_t>(kReadsSides, 0, [&] {
        if (!BeginHandleCall(handle, flags))
            return EndCallLength(0);
        if (length != 0 && !ResolveBuffer(buffer, length))
            return EndCallLength(0);
        return EndCallLength(
            QuerySystemLocalOrServer(flags, static_cast<uint8_t *>(buffer), length));
    });
}

ZE_API uint32_t ZebQueryStatus2(uint32_t handle, uint32_t flags, void *area, uint32_t size)
{
    return WithApiFrame<uint32_t>(kReadsProfile, 0, [&] {
        if (!BeginHandleCall(handle, flags))
            return EndCallLength(0);
        if (!ResolveBuffer(area, size))
            return EndCallLength(0);
        ReadSubSystemOrder();
        if ((flags & kSubMask) != 0x00) {
            SetCallError(ZEB_ERR_COMMAND);
            return EndCallLength(0);
        }
        if (size < sizeof(ZebStatus)) {
            SetCallError(ZEB_ERR_AREA_TOO_SMALL);
            return EndCallLength(sizeof(ZebStatus));
        }
        if (!area) {
            SetCallError(ZEB_ERR_INVALID_ADDRESS);
            return EndCallLength(0);
        }
        uint16_t word = kStatusWord;
        if (SubSysOrderNames(kSubSysKernel))
            word |= 0x1000;
        if (SubSysOrderNames(kSubSysZeLan))
            word |= 0x2000;
        uint8_t *out = static_cast<uint8_t *>(area);
        ZeStore16(out, word);
        ZeStore16(out + 2, 0);
        return EndCallLength(sizeof(ZebStatus));
    });
}

ZE_API uint32_t ZebQueryInfo2(uint32_t handle, uint32_t flags, void *buffer, uint32_t length)
{
    // Sub-function 0x00 (the error text) reads the profile for its language.
    const unsigned reads =
        kReadsSides | ((flags & ZEB_SUBFUNCTION_MASK) == 0x00 ? kReadsProfile : kReadsNothing);
    return WithApiFrame<uint32_t>(reads, 0, [&] {
        SetCallError(0);
        return EndCallLength(QueryInfo(handle, flags, buffer, length));
    });
}

ZE_API uint32_t ZebGetVersion2(void)
{
    return WithApiFrame<uint32_t>(kReadsNothing, 0, [] { return 0xFF02u; });
}

ZE_API uint32_t ZebGetVersion3(uint32_t handle)
{
    return WithApiFrame<uint32_t>(kReadsSides, 0, [&] {
        uint32_t v = 0;
        if (handle == 0) {
            ResetCallContext();
            v = ZEB_RUNTIME_VERSION_WORD;
        } else if (BeginHandleCall(handle, 0)) {
            if (!CallOnServer()) {
                v = ZEB_RUNTIME_VERSION_WORD;
            } else {
                NetCall c = BeginNetCall();
                v = Network().VersionWord(c);
                EndNetCall(c);
            }
        }
        const int32_t r = int32_t(EndCallValue(v));
        return uint32_t(((r & 0xFF) + (r >> 8) / 60) << 8 | (r >> 8) % 60);
    });
}

ZE_API ZebBool ZebControlSystem2(uint32_t handle, uint32_t flags, void *data, uint32_t length)
{
    return WithApiFrame<ZebBool>(kReadsSides, 0, [&] {
        if (!BeginHandleCall(handle, flags))
            return EndCallBool();
        uint32_t capacity = kNoCapacityLimit;
        if (!ResolveMemHandle(&data, &capacity))
            return EndCallBool();
        if (!ControlSystem(flags, data, length, capacity) && CallError() == 0)
            SetCallError(ZEB_ERR_INVALID_PARAM);
        return EndCallBool();
    });
}

ZE_API uint32_t ZebEnumServers2(uint32_t flags, void *buffer, uint32_t length)
{
    return WithApiFrame<uint32_t>(kReadsSides | kReadsProfile, 0, [&] {
        ResetCallContext();
        if (!BeginCall(flags))
            return EndCallLength(0);
        ReadSubSystemOrder();
        if (!ResolveBuffer(buffer, length))
            return EndCallLength(0);
        std::string list;
        int error = 0;
        if (!Network().ServerList((flags & 1) != 0, SubSysOrderNames(kSubSysZeLan), list, error)) {
            if (error)
                SetCallError(error);
            return EndCallLength(0);
        }
        SetCallError(ZEB_ERR_SERVER_UNKNOWN);
        return EndCallLength(SelectListItem(list, flags, static_cast<char *>(buffer), length));
    });
}
