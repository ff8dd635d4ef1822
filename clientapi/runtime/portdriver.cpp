// The simulated port driver side over a world's port set.
#include "portdriver.h"

#include <cstring>

#include "simstate.h"

namespace ze {

int PortDriver::Control(uint32_t) const
{
    return set_.failControl;
}

int PortDriver::Parse(const char *name, uint32_t &number) const
{
    for (const zesim::Port &p : set_.ports)
        if (zesim::SameName(p.name, name)) {
            number = p.number;
            return 0;
        }
    for (const zesim::Alias &a : set_.aliases)
        if (zesim::SameName(a.name, name)) {
            number = a.number;
            return 0;
        }
    return 3;
}

uint32_t PortDriver::Highest() const
{
    uint32_t h = 0;
    for (const zesim::Port &p : set_.ports)
        if (p.number > h)
            h = p.number;
    return h;
}

const zesim::Port *PortDriver::Find(uint32_t number) const
{
    for (const zesim::Port &p : set_.ports)
        if (p.number == number)
            return &p;
    return nullptr;
}

bool PortDriver::Accepts(uint32_t number) const
{
    const zesim::Port *p = Find(number);
    return p && p->failSelect == 0;
}

int PortDriver::Select(const PortArg &port)
{
    isSelected_ = false;
    uint32_t number = 0;
    if (port.byNumber) {
        if (port.number > 0xFFFF)
            return 4;
        number = uint32_t(port.number);
    } else {
        if (!port.name)
            return 3;
        if (int e = Parse(port.name, number))
            return e;
    }
    for (std::size_t i = 0; i < set_.ports.size(); ++i)
        if (set_.ports[i].number == number) {
            if (set_.ports[i].failSelect)
                return set_.ports[i].failSelect;
            selected_ = i;
            isSelected_ = true;
            return 0;
        }
    return 3;
}

int PortDriver::Close()
{
    if (!isSelected_)
        return 0;
    isSelected_ = false;
    return set_.ports[selected_].failClose;
}

int PortDriver::ReadConfig(uint8_t out[16])
{
    zesim::Port &p = Selected();
    if (p.failReadConfig)
        return p.failReadConfig;
    std::memcpy(out, p.config, 16);
    return 0;
}

int PortDriver::WriteConfig(const uint8_t in[16])
{
    zesim::Port &p = Selected();
    if (p.failWriteConfig)
        return p.failWriteConfig;
    std::memcpy(p.config, in, 16);
    return 0;
}

int PortDriver::Name(std::string &out)
{
    zesim::Port &p = Selected();
    if (p.failName)
        return p.failName;
    out = p.name;
    return 0;
}

int PortDriver::Item(std::string &out)
{
    zesim::Port &p = Selected();
    if (p.failItem)
        return p.failItem;
    out = p.item;
    return 0;
}

int PortDriver::ListKeys(std::vector<ZebSerial> &out)
{
    zesim::Port &p = Selected();
    out.clear();
    if (p.failList)
        return p.failList;
    for (const zesim::Key &k : p.keys) {
        ZebSerial s;
        s.serial = k.serial;
        s.prefix = k.prefix;
        s.spare = 0;
        out.push_back(s);
    }
    return out.empty() ? 8 : 0;
}

int PortDriver::FindKey(const ZebSerial &id, zesim::Key *&key)
{
    key = nullptr;
    for (zesim::Key &k : Selected().keys)
        if (k.serial == id.serial && k.prefix == id.prefix) {
            if (k.failFind)
                return k.failFind;
            key = &k;
            return 0;
        }
    return 8;
}

int PortDriver::ReadBlock(const zesim::Key &key, uint32_t subfunction) const
{
    switch (subfunction) {
    case 0x00:
        return key.failData;
    case 0x10:
        return key.failConfig;
    default:
        return key.failExt;
    }
}

uint32_t PortDriver::KeyValue(const ZebSerial &id)
{
    for (const zesim::Key &k : Selected().keys)
        if (k.serial == id.serial && k.prefix == id.prefix)
            return k.value;
    return 0;
}

bool PortDriver::DecodeEntry(const zesim::Key &key, std::size_t slot, ZebBoxEntry &out)
{
    if (slot >= zesim::kEntrySlots || !key.entries[slot].present)
        return false;
    const zesim::Entry &e = key.entries[slot];
    out.word = e.word;
    out.value4 = e.values[0];
    out.value8 = e.values[1];
    out.value12 = e.values[2];
    out.value16 = e.values[3];
    return true;
}

int PortDriver::StatusError(const uint8_t status[2])
{
    uint8_t s = status[0] ? status[0] : status[1];
    return s >= 128 ? int(s) : 0;
}

int LocalDriverControl(uint32_t word)
{
    return PortDriver(zesim::Refresh().local).Control(word);
}

} // namespace ze
