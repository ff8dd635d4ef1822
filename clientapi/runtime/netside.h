// The network side: everything the facade asks of a key server's subsystem.
// Here it is a simulation driven by the world file (simworld.h).
//
// Every function except ServerList and OpenSubSystem works on the current
// call context, as BeginHandleCall left it: the context's handle names the
// server subsystem, its effective flags carry the sub-function and the
// 0x80000 bit, and its callError receives the error (never cleared here; the
// functions only set it on failure). The caller holds the API mutex and the
// cross-process API lock. Each function reads the world file again when it
// has changed, so one facade call should make one network-side call.
//
// Faults: a server's fail_call makes every call on it fail with that code;
// the per-query fail_* fields make one query fail. A server that is no longer
// in the world (the file changed) gives error 105, an unavailable network
// its network_error.
#ifndef ZE_RUNTIME_NETSIDE_H
#define ZE_RUNTIME_NETSIDE_H

#include <cstdint>
#include <string>

#include "portdriver.h"
#include "ze_records.h"

namespace ze {
namespace net {

// ---- Ports and keys (the server paths of the port and key functions) ----
// The answers have the shapes of the local paths. QueryPort sub-function
// 0x10 answers with the name's offset in the slot, as the local path does
// before the facade turns it into an address (it checks the offset first).
// `name` of EnumPorts is the name held in the buffer for 0x10.
uint32_t EnumPorts(char *buffer, uint32_t length, const char *name);
uint32_t QueryPort(const PortArg &port, void *buffer, uint32_t length);
bool SetPort(const PortArg &port, const void *data, uint32_t length);
uint32_t ListPort(const PortArg &port, void *buffer, uint32_t length);
// `request` is the caller's 44-byte record, or null when it does not go along.
uint32_t ListBox(
    const PortArg &port, const ZebSerial &key, void *buffer, uint32_t length, const void *request);

// ---- System, status and version queries ----
// ZebQuerySystem2 0x00: the facade has zeroed the record and written its flag
// word. This fills the name slot and the six u16 values (system_words) and
// returns the answer's length: the record's size + the system name + 1. The
// name follows the record in the buffer; the slot holds its address, or its
// offset (and the flag word gets 0x80000) when the effective flags hold
// 0x80000. When the name does not fit, the slot stays 0, the u16 values are
// still written, and the result is the length needed (no error).
uint32_t QuerySystem(void *buffer, uint32_t length);

// ZebQuerySystem2 0x20: the server's address text (fail_address: error).
bool QueryAddress(std::string &address);

// The 132-byte remote-system record of the call's subsystem, or null when
// this process holds none for it (opened by another process): the facade
// must not read through the context's remoteSystem without this check.
const uint8_t *RemoteRecord();

// ZebQueryInfo2: the driver record then the server record, 32 bytes into
// `out`; the result is 32, or 0 with the error set (fail_info).
uint32_t QueryInfo(uint8_t out[32]);

// ZebGetVersion3: the server's version word (version_word), 0 when no
// request could be made (fail_version, error set).
uint32_t VersionWord();

// ZebControlSystem2: sub-function 0x00 or 0x20 with the control word, 0x10
// with `length` bytes of data (data null otherwise). True when accepted.
bool Control(uint32_t subfunction, uint32_t word, const void *data, uint32_t length);

// Clears the mark that the server settings were read: the world file is read
// again at the next network-side call.
void ClearConfigMark();

// ZebEnumServers2: the '|'-separated server names, or addresses with
// `addresses`. True with an empty text when the world knows no server.
// False ("no list") with `error` = the world's network_error when the
// network is unavailable, or 96 when the subsystem order names no ZELAN.
// Needs no call context.
bool ServerList(bool addresses, bool zelan, std::string &list, int &error);

// ---- Network management and diagnosis ----
enum NetQueryKind {
    kNetServer = 0,
    kNetCluster = 1,
    kNetUser = 2
};
// The answer stored under net.server.SUB, net.cluster.SUB.SELECTOR or
// net.user.SELECTOR1.SELECTOR2 (SUB the context's sub-function). A length
// below the answer's size: error 5 and that size; otherwise the answer is
// copied and its size returned. No such answer: error 4. fail_net: error.
uint32_t QueryNet(
    NetQueryKind kind, uint32_t selector1, uint32_t selector2, void *buffer, uint32_t length);

// ZebDiagnose2: for sub-function 0x30 `data`/`length` are what goes out and
// the result is the number of bytes the server took (length); otherwise up
// to `length` bytes of the diag answer are copied into `data` and the number
// copied is the result. fail_diag: error.
uint32_t Diagnose(void *data, uint32_t length, uint32_t mode);

// ---- Opening and releasing a server's subsystem ----
// A server named by its name or its address (letter case ignored). Creates
// the type-1 handle with its subsystem record (subsystemFlags 2, optionBits
// from options, defaultFlags from default_flags) and this process's remote
// slot. 0 with `error` set on failure: 4 empty arguments, 36 a text of 512
// characters or more, 96 (network_error) network unavailable, 105 unknown
// server, fail_open, 2 no more handles.
uint32_t OpenSubSystem(const char *client, const char *server, int &error);
// Gives the handle, its record and its remote slot back; 1 when the handle is
// no server subsystem. The exit clean-up calls it for every type-1 handle.
int ReleaseSubSystem(uint32_t handle);

} // namespace net
} // namespace ze

#endif
