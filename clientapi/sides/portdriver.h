// The port driver side: what the facade asks of one subsystem's port set
// (the local one, or a key server's own). The facade shapes every answer
// from what this interface gives back; which implementation stands behind
// it is chosen once, in runtime/ (LocalPorts).
//
// Every operation returns 0 or the driver's error code. The caller holds the
// API mutex and the cross-process API lock.
#ifndef ZE_PORTDRIVER_H
#define ZE_PORTDRIVER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ze_records.h"

namespace ze {

// A port argument after memory handles were resolved: a number (flags bit 3;
// the full pointer-sized value, so that a number wider than 16 bits can be
// refused) or a NUL-terminated name.
struct PortArg {
    bool byNumber = false;
    uint64_t number = 0;
    const char *name = nullptr;
};

// The entry slots of a key's data block.
constexpr std::size_t kKeyEntrySlots = 10;

// One block of a key as the driver reads it. Data (0x00): the entries
// present, in slot order. Configuration (0x10): the version and the four
// words. Extended information (0x20): the key's two status bytes and its
// 32-byte answer.
struct KeyBlock {
    uint16_t version = 1;
    uint16_t entryCount = 0;
    ZebBoxEntry entries[kKeyEntrySlots] = {};
    uint16_t word1 = 0, word2 = 0, cfg16 = 0, cfg18 = 0;
    uint8_t status[2] = {0, 0};
    uint8_t answer[32] = {};
};

class PortDriver {
public:
    virtual ~PortDriver() = default;

    // ---- The port set ----
    virtual int ListError() = 0; // listing the ports
    virtual std::size_t PortCount() = 0;
    virtual const std::string &PortName(std::size_t index) = 0; // in list order
    // A port's own name (letter case ignored) or an extra name of the set;
    // else 3.
    virtual int Parse(const char *name, uint32_t &number) = 0;
    virtual uint32_t Highest() = 0;                         // the largest port number
    virtual bool Accepts(uint32_t number) = 0;              // a port that can be selected
    virtual const std::string *NameOf(uint32_t number) = 0; // null: no such port
    // The driver layer takes a control word (ZebControlSystem2 0x00).
    virtual int Control(uint32_t word) = 0;

    // ---- One port: selected by number (3 when there is none) ----
    virtual int Select(uint32_t number) = 0;
    virtual int Close() = 0; // 0 when nothing is selected
    virtual int ReadConfig(uint8_t out[16]) = 0;
    virtual int WriteConfig(const uint8_t in[16]) = 0;
    virtual int Name(std::string &out) = 0;
    virtual int Item(std::string &out) = 0;
    // The keys on the selected port in their order: `count` is their number,
    // the first `room` of them go to `out` (8 bytes each, as ZebSerial; `out`
    // need not be aligned). 8 when there are none.
    virtual int ListKeys(void *out, std::size_t room, std::size_t &count) = 0;
    // The extended-information value of a key on the port, 0 for none.
    virtual uint32_t KeyValue(const ZebSerial &id) = 0;
    // A key's block (sub-function 0x00, 0x10 or 0x20): 8 for a key not on
    // the port, or the key's fault in finding it or reading that block.
    virtual int ReadKey(const ZebSerial &id, uint32_t block, KeyBlock &out) = 0;
};

// The local subsystem's port driver for one facade call: nothing selected,
// what it stands for looked at afresh.
PortDriver &LocalPorts();

} // namespace ze

#endif
