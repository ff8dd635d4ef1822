// The port driver side: ports and keys of one subsystem's port set. The
// local subsystem uses the world's local ports; a simulated key server uses
// its own ports through the same driver, so both answer in the same shapes.
#ifndef ZE_RUNTIME_PORTDRIVER_H
#define ZE_RUNTIME_PORTDRIVER_H

#include <cstdint>
#include <string>
#include <vector>

#include "simworld.h"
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

class PortDriver {
public:
    explicit PortDriver(zesim::PortSet &set) : set_(set) {}

    const std::vector<zesim::Port> &Ports() const { return set_.ports; }
    int ListError() const { return set_.failEnum; }
    int Control(uint32_t word) const;

    // 3: unknown port or a name that does not parse to its end; 4: a number
    // wider than 16 bits; or the port's select fault.
    int Select(const PortArg &port);
    int Parse(const char *name, uint32_t &number) const;
    uint32_t Highest() const;
    bool Accepts(uint32_t number) const;
    const zesim::Port *Find(uint32_t number) const;
    std::size_t NameMax() const { return set_.nameMax; }

    // Operations on the selected port.
    zesim::Port &Selected() { return set_.ports[selected_]; }
    int Close();
    int ReadConfig(uint8_t out[16]);
    int WriteConfig(const uint8_t in[16]);
    int Name(std::string &out);
    int Item(std::string &out);
    int ListKeys(std::vector<ZebSerial> &out); // 8 for a port without keys
    int FindKey(const ZebSerial &id, zesim::Key *&key);
    int ReadBlock(const zesim::Key &key, uint32_t subfunction) const;
    uint32_t KeyValue(const ZebSerial &id); // 0 for a key not on the port
    static bool DecodeEntry(const zesim::Key &key, std::size_t slot, ZebBoxEntry &out);
    static int StatusError(const uint8_t status[2]);

private:
    zesim::PortSet &set_;
    std::size_t selected_ = 0;
    bool isSelected_ = false;
};

// ZebControlSystem2 sub-function 0x00 on the local subsystem: the local
// driver layer takes the control word (the world is read again when its file
// changed); 0, or the error it reports (fail_driver_control).
int LocalDriverControl(uint32_t word);

} // namespace ze

#endif
