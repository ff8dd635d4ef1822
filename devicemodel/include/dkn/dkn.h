// The device model: the client runtime's subsystems, ports and keys as
// objects. Every failure of a client API call becomes a dkn::Exception.
#ifndef DKN_DKN_H
#define DKN_DKN_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <vrn>
#include <ze>

// Including this header registers the device texts and location words.
#include "vrn/devicemessages.h"

namespace dkn {

class Box;
class Port;
class ExtendedPort;
class SubSystem;
class ExtendedSubSystem;
class ServerList;

using String = vrn::StringBase<char>;

// Driver version words are (major << 8) | minor.
constexpr unsigned kDriverVersionAddresses = 0x0229; // 2.41: servers by address

// ---------------------------------------------------------------------------
// Device exception: a vrn::Exception with the client runtime's error code.
class Exception : public vrn::Exception {
public:
    Exception();
    Exception(const Exception &other);
    Exception &operator=(const Exception &other);
    ~Exception() override;

    int GetErrorCode() const { return errorCode; }
    void SetErrorCode(int code) { errorCode = code; }

    // The runtime's error code of the failure; 0 when the failure is a
    // message number of the device model's own.
    int errorCode;
};

// ---------------------------------------------------------------------------
// Capability table: 16 rows by the effective versions 1 to 7. Row 14 is the
// number of entry slots of a key of that version.
constexpr unsigned kCapabilityRows = 16;
constexpr unsigned kCapabilityVersions = 7;
constexpr unsigned kCapabilityEntrySlots = 14;
extern const std::uint8_t CapabilityTable[kCapabilityRows][kCapabilityVersions];

// Marks a formatted extended memory (answer bytes 12-27 of the extended
// information). Kept in GUID byte order: u32, u16, u16, eight bytes.
struct LayoutIdentifier {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];

    // The 16 bytes as they stand in an answer (little-endian fields).
    void GetBytes(std::uint8_t out[16]) const;
    bool Matches(const std::uint8_t bytes[16]) const;
};
extern const LayoutIdentifier layoutIdentifier;

// Extended information record of ZebListBox2 sub-function 0x20 (44 bytes):
// the caller fills the request, the key answers in bytes 12-43.
struct ExtInfo {
    std::uint16_t requestFlags; // bit 0: the two request words count
    std::uint16_t requestValue;
    std::uint32_t requestWord1;
    std::uint32_t requestWord2;
    std::uint8_t answer[32];
};
static_assert(sizeof(ExtInfo) == 44, "extended information is 44 bytes");

// Extended-memory layout as Port::GetExtMemLayout fills it (34 bytes); starts
// and sizes count 16-bit words.
struct ExtMemLayout {
    std::uint8_t formatted; // 1 formatted, else 0
    std::uint8_t reserved;
    std::uint16_t pageStart[8];
    std::uint16_t pageSize[8];
};
static_assert(sizeof(ExtMemLayout) == 34, "layout record is 34 bytes");

// ---------------------------------------------------------------------------
// One key on a port. Reads the key's data and configuration records once.
class Box {
public:
    enum : unsigned {
        Attached = 0x1,
        DataRead = 0x2,
        ConfigRead = 0x4
    };

    Box();
    virtual ~Box();
    Box(const Box &) = delete;
    Box &operator=(const Box &) = delete;

    virtual void FillException(Exception &e, int code, const String &a1 = String(),
        const String &a2 = String(), const String &a3 = String());
    virtual bool ReadExtInfo(ExtInfo &record);

    void Attach(Port *port, std::uint32_t index);
    // Throws vrn::Exception 1204 for a version outside 1 to 7 or a row above 15.
    static std::uint8_t GetCapability(std::uint32_t row, std::uint32_t version);
    const ZebBoxConfig &GetConfig();
    const ZebBoxData &GetData();
    int GetVersion(); // the effective version
    String GetVersionText();
    [[noreturn]] void ThrowError(int code, const String &a1 = String(), const String &a2 = String(),
        const String &a3 = String());

    Port *GetPort() const { return port; }
    std::uint32_t GetIndex() const { return index; }
    bool IsAttached() const { return (flags & Attached) != 0; }
    int GetSelectedEntry() const { return selectedEntry; }
    void SetSelectedEntry(int entry) { selectedEntry = entry; }

protected:
    int RawVersion();
    [[noreturn]] void ThrowReadFailure();

    int selectedEntry;
    unsigned flags;
    Port *port;
    std::uint32_t index;
    ZebBoxConfig config;
    ZebBoxData data;
};

// ---------------------------------------------------------------------------
// One port of a subsystem. Everything is read on first use and kept until
// the port is reset.
class Port {
public:
    enum : unsigned {
        NameKnown = 0x1,
        NumberKnown = 0x2,
        ListRead = 0x4,
        DescriptionBuilt = 0x8,
        CapabilityBuilt = 0x10
    };
    static constexpr std::uint32_t kScratchSize = 648; // header and 80 keys
    static constexpr std::uint32_t kUnknownNumber = 0xFFFFFFFFu;

    Port();
    virtual ~Port();
    Port(const Port &) = delete;
    Port &operator=(const Port &) = delete;

    virtual void SetHandle(std::uint32_t number);
    virtual void SetName(const String &name);
    virtual void Reset();
    virtual void ReadBoxList(bool force);
    virtual const char *GetName();
    virtual std::uint32_t GetHandle(); // the port number
    virtual const ZebSerial *GetBoxHeader(int index);
    virtual int FindBox(const ZebSerial &identity);
    virtual int GetBoxCount();
    virtual bool ReadBoxData(int index, ZebBoxData &out);
    virtual bool GetExtMemLayout(int index, std::uint32_t size, ExtMemLayout &layout);
    virtual bool ReadExtInfo(int index, ExtInfo &record);
    virtual bool ReadBoxConfig(int index, ZebBoxConfig &out);
    virtual const char *GetCapabilityText();
    virtual bool ToleratesErrors();
    virtual void ReleaseBox(int index, Box *box);
    virtual void FillException(Exception &e, int code, const String &a1 = String(),
        const String &a2 = String(), const String &a3 = String());
    virtual bool QueryPortInfo(ZebPort &out);
    virtual void RefreshDescription();

    [[noreturn]] void ThrowError(int code, const String &a1 = String(), const String &a2 = String(),
        const String &a3 = String());
    void SetSubSystem(SubSystem *subSystem);
    // The port's mapping of a code to a message, arguments and error code,
    // without the location.
    static void FillErrorCode(
        Exception &e, int code, const String &a1, const String &a2, const String &a3);

    SubSystem *GetSubSystem() const { return subSystem; }
    // The subsystem handle of every call: the subsystem's, or 1 (local).
    std::uint32_t GetSubSystemHandle() const;
    // Texts built by RefreshDescription; empty before it or when it failed.
    std::uint32_t GetAddress() const { return address; }
    const String &GetAddressText() const { return addressText; }
    const String &GetDescription() const { return description; }
    unsigned GetFlags() const { return flags; }

protected:
    // Flag bit 3 when the number is known: the port is named by number.
    std::uint32_t PortFlags(std::uint32_t base) const;
    // The port argument that goes with PortFlags: the number or the name.
    const char *PortArgument() const;

    unsigned flags;
    SubSystem *subSystem;
    std::uint32_t portNumber;
    String name;
    std::uint32_t address;
    String addressText;
    String description;
    std::vector<std::uint8_t> boxList; // empty: no list
    String capabilityText;
    std::vector<std::uint8_t> scratch;
};

// A port in its subsystem's chain.
class ExtendedPort : public Port {
public:
    ExtendedPort();
    ~ExtendedPort() override;

    virtual void Reserved();

    ExtendedPort *GetNext() const { return next; }
    void SetNext(ExtendedPort *port) { next = port; }

protected:
    ExtendedPort *next;
};

// ---------------------------------------------------------------------------
// The local subsystem (handle 1) or the subsystem of one key server.
class SubSystem {
public:
    enum : unsigned {
        Open = 0x1,
        PortNamesRead = 0x4
    };
    static constexpr std::uint32_t kLocalHandle = 1;

    SubSystem(); // the open local subsystem
    virtual ~SubSystem();
    SubSystem(const SubSystem &) = delete;
    SubSystem &operator=(const SubSystem &) = delete;

    virtual Box *CreateBox(); // the caller owns the box
    virtual String GetClientName();
    virtual void Reserved();

    void QuerySystem();
    // Opens the subsystem of the index-th server of the list; an absent entry
    // opens the local subsystem.
    void OpenServer(ServerList &serverList, int index);
    void Close();
    const std::vector<String> &EnumPorts();
    int GetPortCount();
    String GetPortName(int index);
    [[noreturn]] void ThrowError(int code, const String &argument = String());

    std::uint32_t GetHandle() const { return handle; }
    bool IsOpen() const { return (flags & Open) != 0; }
    bool IsLocal() const { return handle == kLocalHandle; }
    const String &GetSystemName() const { return systemName; }
    const String &GetServerAddress() const { return serverAddress; }

protected:
    // Forgets the port names; an extended subsystem also drops its ports.
    virtual void DropPorts();
    void ClearPortNames();

    unsigned flags;
    std::uint32_t handle;
    String systemName;
    String serverAddress;
    std::vector<String> portNames;
};

// A subsystem that owns one ExtendedPort per port, chained in port order.
class ExtendedSubSystem : public SubSystem {
public:
    enum : unsigned {
        PortsCreated = 0x1
    };

    ExtendedSubSystem();
    ~ExtendedSubSystem() override;

    void Init();
    ExtendedPort *GetFirstPort();

    int GetServerIndex() const { return serverIndex; }
    void SetServerIndex(int i) { serverIndex = i; }
    ServerList *GetServerList() const { return serverList; }
    void SetServerList(ServerList *list) { serverList = list; }

protected:
    void DropPorts() override;
    void DeletePorts();

    unsigned extFlags;
    int serverIndex; // -1 for the local subsystem
    ExtendedPort *firstPort;
    ServerList *serverList; // not owned
};

// ---------------------------------------------------------------------------
// The key servers of the network and the local driver's version.
class ServerList {
public:
    enum : unsigned {
        VersionKnown = 0x1,
        ListsRead = 0x4,
        CountKnown = 0x8
    };
    static constexpr int kMaxRounds = 10; // of a list that keeps changing

    ServerList();
    ~ServerList();
    ServerList(const ServerList &) = delete;
    ServerList &operator=(const ServerList &) = delete;

    unsigned GetDriverVersion();
    void Read();
    int GetCount();
    const char *GetName(int i);
    const char *GetAddress(int i);
    void Clear();
    [[noreturn]] void ThrowError(int code, const String &argument = String());

private:
    static const char *Entry(const std::vector<char> &list, int i);

    unsigned flags;
    ZebVersion driverVersion;
    std::vector<char> names;
    std::vector<char> addresses;
    int count;
};

} // namespace dkn

#endif
