// The network side: everything the facade asks of a key server. The facade
// opens and releases the server's subsystem handle and shapes the answers;
// this interface carries the requests. Which implementation stands behind it
// is chosen once, in runtime/ (Network).
//
// Every request gets its parameters in a NetCall, made by the facade from its
// call context (BeginNetCall), and answers its error there. The caller holds
// the API mutex and the cross-process API lock.
//
// A server that takes asynchronous calls may accept one (NetCall::async set)
// instead of answering at once: it sets `accepted`, and what it returns is
// then the answer its completion delivers. The facade shapes it like a
// synchronous answer and gives the outcome to the call's action.
#ifndef ZE_NETSIDE_H
#define ZE_NETSIDE_H

#include <cstdint>
#include <string>

#include "portdriver.h"
#include "subsystem.h"

namespace ze {

constexpr std::size_t kRemoteRecordBytes = 132;
constexpr uint32_t kMaxServerText = 512; // names and addresses are shorter

struct NetCall {
    uint32_t handle = 0;       // the subsystem's handle (its remote handle when it has one)
    SubSystemRecord record {}; // the handle's record, read once at the call's start
    uint32_t flags = 0;        // effective flags: sub-function, 0x80000 and the rest
    bool async = false;        // the caller asked for an asynchronous call
    int error = 0;             // the answer's error, 0 none
    bool accepted = false;     // taken asynchronously (see above)
};

// What a server gives for its subsystem record when it is opened: the option
// bits and default flags, the record's network data (how the record names
// its server: reserved12 and networkData), and the server's remote-system
// record.
struct ServerOpening {
    uint32_t optionBits = 0;
    uint32_t defaultFlags = 0;
    uint32_t nameStamp = 0;
    uint8_t networkData[16] = {};
    uint8_t remote[kRemoteRecordBytes] = {};
};

enum NetQueryKind {
    kNetServer = 0,
    kNetCluster = 1,
    kNetUser = 2
};

class NetSide {
public:
    virtual ~NetSide() = default;

    // ZebEnumServers2: the '|'-separated server names, or addresses with
    // `addresses`. True with an empty text when no server is known. False
    // ("no list") with `error` = the network's error when it is unavailable,
    // or 96, `ZEB_ERR_NO_NETWORK`, when the subsystem order names no ZELAN
    // (`zelan` false).
    virtual bool ServerList(bool addresses, bool zelan, std::string &list, int &error) = 0;

    // A server named by its name or its address (letter case ignored; both
    // texts shorter than kMaxServerText). 0, or the error: the network's
    // error while it is unavailable; 105, `ZEB_ERR_SERVER_UNKNOWN`: unknown
    // server; its open fault.
    virtual int Open(const char *client, const char *server, ServerOpening &out) = 0;

    // ---- Ports and keys: answers in the shapes of the local paths ----
    // QueryPort sub-function 0x10 answers with the name's offset in the
    // slot, as the local path does; the facade turns it into an address.
    virtual uint32_t EnumPorts(NetCall &c, char *buffer, uint32_t length) = 0;
    virtual uint32_t QueryPort(NetCall &c, const PortArg &port, void *buffer, uint32_t length) = 0;
    virtual bool SetPort(NetCall &c, const PortArg &port, const void *data, uint32_t length) = 0;
    virtual uint32_t ListPort(NetCall &c, const PortArg &port, void *buffer, uint32_t length) = 0;
    // `request` is the caller's 44-byte record, or null when it does not go along.
    virtual uint32_t ListBox(NetCall &c, const PortArg &port, const ZebSerial &key, void *buffer,
        uint32_t length, const void *request) = 0;

    // ---- System, status and version queries ----
    // ZebQuerySystem2 0x00: the facade has zeroed the record and written its
    // flag word. This fills the name slot and the six u16 values and returns
    // the answer's length: the record's size + the system name + 1. The name
    // follows the record in the buffer; the slot holds its address, or its
    // offset (and the flag word gets 0x80000) when the flags hold 0x80000.
    // When the name does not fit, the slot stays 0, the u16 values are still
    // written, and the result is the length needed (no error).
    virtual uint32_t QuerySystem(NetCall &c, void *buffer, uint32_t length) = 0;
    // ZebQuerySystem2 0x20: the server's address text.
    virtual bool QueryAddress(NetCall &c, std::string &address) = 0;
    // ZebQueryInfo2: the driver record then the server record, 32 bytes.
    virtual bool QueryInfo(NetCall &c, uint8_t out[32]) = 0;
    // ZebGetVersion3: the server's version word, 0 when no request could be made.
    virtual uint32_t VersionWord(NetCall &c) = 0;
    // ZebControlSystem2: sub-function 0x00 or 0x20 with the control word, 0x10
    // with `length` bytes of data (data null otherwise). True when accepted.
    virtual bool Control(
        NetCall &c, uint32_t subfunction, uint32_t word, const void *data, uint32_t length) = 0;
    // Forgets that the server settings were read: the next request reads them again.
    virtual void ClearConfigMark() = 0;

    // ---- Network management and diagnosis ----
    // The answer stored for the query (kind, the call's sub-function and the
    // selectors). A length below the answer's size: error 5,
    // `ZEB_ERR_AREA_TOO_SMALL`, and that size; otherwise the answer is copied
    // and its size returned. None: error 4, `ZEB_ERR_INVALID_PARAM`.
    virtual uint32_t QueryNet(NetCall &c, NetQueryKind kind, uint32_t selector1, uint32_t selector2,
        void *buffer, uint32_t length) = 0;
    // ZebDiagnose2: for sub-function 0x30 `data`/`length` are what goes out and
    // the result is the number of bytes the server took; otherwise up to
    // `length` bytes of the diagnosis answer are copied into `data` and the
    // number copied is the result.
    virtual uint32_t Diagnose(NetCall &c, void *data, uint32_t length, uint32_t mode) = 0;
};

// The network side this library talks to.
NetSide &Network();

} // namespace ze

#endif
