// The simulated world behind the port driver side and the network side: what
// the world file describes, and its parser. Self-contained (no facade state),
// so that the parser can be tested and fuzzed on its own.
#ifndef ZE_SIM_SIMWORLD_H
#define ZE_SIM_SIMWORLD_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ze_records.h"

namespace zesim {

// Local port names go into the name record's 20-byte buffer, server port
// names into the 32-byte buffer of the port list.
constexpr std::size_t kLocalPortNameMax = 19;
constexpr std::size_t kServerPortNameMax = 31;
constexpr std::size_t kMaxKeysPerPort = 4096;
constexpr std::size_t kMaxFileSize = 4u << 20;
constexpr std::size_t kEntrySlots = 10;
constexpr std::size_t kRemoteRecordSize = 132;

struct Entry {
    bool present = false;
    uint32_t word = 0;
    uint32_t values[4] = {0, 0, 0, 0};
};

struct Key {
    std::string id;
    uint32_t serial = 0;
    uint16_t prefix = 0;
    uint16_t version = 1; // record version
    uint16_t word1 = 0;   // first configuration word
    uint16_t word2 = 0;   // second configuration word (bits 0-3: the marks)
    uint16_t cfg16 = 0;   // u16 at 16 of the configuration record
    uint16_t cfg18 = 0;   // u16 at 18 of the configuration record
    Entry entries[kEntrySlots];
    uint32_t value = 0; // extended-information value (6 to 127 usable)
    uint8_t status[2] = {0, 0};
    uint8_t answer[32] = {};
    // Fault codes, 0 = none.
    int failFind = 0, failData = 0, failConfig = 0, failExt = 0;
};

struct Port {
    std::string id;
    std::string name;
    uint32_t number = 0;
    uint8_t config[16] = {};
    std::string item;
    std::vector<Key> keys;
    // (serial << 16 | prefix, index in keys), sorted: a key is found by its
    // identity in logarithmic time; of two keys with one identity the first.
    std::vector<std::pair<uint64_t, std::size_t>> keyIndex;
    // The keys' identities in list order, as a list answers them.
    std::vector<ZebSerial> keyList;
    int failSelect = 0, failClose = 0, failList = 0, failReadConfig = 0, failWriteConfig = 0,
        failName = 0, failItem = 0;
};

struct Alias {
    std::string name;
    uint32_t number = 0;
};

// One subsystem's port set: the local one, or a key server's.
struct PortSet {
    std::vector<Port> ports;
    std::vector<Alias> aliases; // extra names that parse to a number
    int failEnum = 0;           // listing the ports
    int failControl = 0;        // control word of the driver layer
    std::size_t nameMax = kLocalPortNameMax;
};

struct Server {
    std::string id;
    std::string name;
    std::string address;
    std::string system;   // system name of the ZebSystem record
    uint32_t options = 0; // option bits 0-2 of the subsystem record
    uint32_t defaultFlags = 0;
    uint16_t systemWords[6] = {0, 0, 0, 0, 0, 0}; // the six u16 of ZebSystem
    uint8_t driverVersion[16] = {};
    uint8_t serverVersion[16] = {};
    uint32_t versionWord = 0;
    uint8_t remote[kRemoteRecordSize] = {};
    // Answers of the network management queries: "server.SUB",
    // "cluster.SUB.SELECTOR", "user.SELECTOR1.SELECTOR2" (numbers in decimal).
    std::map<std::string, std::vector<uint8_t>> net;
    std::vector<uint8_t> diag; // answer of the diagnosis
    PortSet ports;
    bool async = false;         // completes asynchronous calls later
    bool badNameOffset = false; // name records answer a wrong offset
    int failOpen = 0, failSystem = 0, failAddress = 0, failInfo = 0, failVersion = 0,
        failControl = 0, failNet = 0, failDiag = 0, failCall = 0;
};

struct World {
    bool network = true;
    int networkError = 96;
    PortSet local;
    std::vector<Server> servers;
};

// A key's identity as the port's key index holds it.
inline uint64_t KeyIdentity(uint32_t serial, uint16_t prefix)
{
    return uint64_t(serial) << 16 | prefix;
}

// Parses a world file's text. On failure `error` holds "line N: what" and
// `out` is left untouched.
bool ParseWorld(const std::string &text, World &out, std::string &error);

// Case-insensitive (ASCII) equality, as the port driver and the network side
// compare names.
bool SameName(const std::string &a, const char *b);

} // namespace zesim

#endif
