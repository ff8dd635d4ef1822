// Structure descriptors and the structure helpers: sizing, creating,
// addressing, reading and writing API records by field id.
#include <cstring>

#include "callframe.h"
#include "locks.h"
#include "memhandles.h"
#include "ze_records.h"
#include "zebytes.h"

namespace {

constexpr uint16_t kSlot = sizeof(void *); // width of a string slot

constexpr FieldDescriptor ambdBoxConfig[] = {
    {33, 4, 0}, {91, 2, 4}, {85, 2, 6}, {65, 4, 8}, {58, 4, 12}};
constexpr FieldDescriptor ambdBoxData[] = {{33, 4, 0}, {91, 2, 4}, {24, 2, 6}, {7, 196, 8}};
constexpr FieldDescriptor ambdBoxEntry[] = {
    {33, 4, 0}, {64, 4, 4}, {73, 4, 8}, {61, 4, 12}, {62, 4, 16}};
constexpr FieldDescriptor ambdBoxList[] = {{33, 4, 0}, {22, 2, 4}, {85, 2, 6}, {8, 203, 8}};
constexpr FieldDescriptor ambdPort[] = {{96, 4, 0}, {36, 2, 4}};
constexpr FieldDescriptor ambdPortName[] = {{33, 4, 0}, {41, 4, 4}, {49, ZEB_FIELD_STRING, 8}};
constexpr FieldDescriptor ambdSerial[] = {{94, 4, 0}, {81, 2, 4}, {85, 2, 6}};
constexpr FieldDescriptor ambdStatus[] = {{79, 2, 0}, {76, 2, 2}};
constexpr FieldDescriptor ambdSystem[] = {{33, 4, 0}, {50, ZEB_FIELD_STRING, 4},
    {39, 2, uint16_t(4 + kSlot)}, {26, 2, uint16_t(6 + kSlot)}, {25, 2, uint16_t(8 + kSlot)},
    {21, 2, uint16_t(10 + kSlot)}, {27, 2, uint16_t(12 + kSlot)}, {86, 2, uint16_t(14 + kSlot)}};
constexpr FieldDescriptor ambdNet_Base[] = {{6, 1, 0}, {10, 1, 8}, {11, 1, 9}, {16, 1, 10},
    {82, 1, 12}, {23, 1, 14}, {20, 2, 16}, {18, 2, 18}, {60, 4, 20}, {56, 4, 24}, {32, 2, 28},
    {90, 2, 30}, {74, 2, 32}, {31, 2, 34}, {89, 2, 36}, {13, 1, 38}, {98, 1, 39}, {1, 1, 44},
    {72, 4, 60}};
constexpr FieldDescriptor ambdNet_Slot[] = {{53, 1, 0}, {30, 2, 16}, {88, 2, 18}, {29, 2, 20},
    {87, 2, 22}, {80, 2, 24}, {97, 1, 26}, {63, 4, 28}, {71, 4, 32}, {69, 4, 36}, {17, 2, 40},
    {75, 2, 42}, {55, 4, 44}, {12, 1, 48}, {98, 1, 49}};
constexpr FieldDescriptor ambdVersion[] = {{91, 2, 0}, {101, 2, 2}, {102, 2, 4}, {103, 2, 6},
    {104, 2, 8}, {105, 1, 10}, {106, 1, 11}, {66, 4, 12}};

template<std::size_t N> constexpr StructDescriptor Row(const FieldDescriptor (&f)[N], int32_t size)
{
    return StructDescriptor {int32_t(N), size, f};
}
constexpr StructDescriptor kNone = {0, 0, nullptr};

static_assert(sizeof(ZebBoxConfig) == 20 && sizeof(ZebBoxData) == 208 &&
        sizeof(ZebBoxEntry) == 20 && sizeof(ZebBoxList) == 16 && sizeof(ZebPort) == 16 &&
        sizeof(ZebSerial) == 8 && sizeof(ZebStatus) == 4 && sizeof(ZebNetBase) == 64 &&
        sizeof(ZebNetSlot) == 56 && sizeof(ZebVersion) == 16 && sizeof(ZebStructHeader) == 16,
    "record layouts");
static_assert(
    sizeof(ZebPortName) == 8 + kSlot && sizeof(ZebSystem) == 16 + kSlot, "string slot width");
static_assert(offsetof(ZebSystem, value39) == 4 + kSlot && offsetof(ZebNetBase, f1) == 44 &&
        offsetof(ZebNetSlot, f98) == 49 && offsetof(ZebPort, busType) == 12,
    "field offsets");

} // namespace

const StructDescriptor astdTable[ZEB_TYPE_LAST - ZEB_TYPE_FIRST + 1] = {
    kNone,                                 // 192
    kNone,                                 // 193
    Row(ambdBoxConfig, 20),                // 194
    Row(ambdBoxData, 208),                 // 195
    Row(ambdBoxEntry, 20),                 // 196
    Row(ambdBoxList, 16),                  // 197
    kNone,                                 // 198
    Row(ambdPort, 16),                     // 199
    Row(ambdPortName, int32_t(8 + kSlot)), // 200
    kNone,                                 // 201
    kNone,                                 // 202
    Row(ambdSerial, 8),                    // 203
    Row(ambdStatus, 4),                    // 204
    Row(ambdSystem, int32_t(16 + kSlot)),  // 205
    Row(ambdNet_Base, 64),                 // 206
    Row(ambdNet_Slot, 56),                 // 207
    kNone,                                 // 208
    Row(ambdVersion, 16),                  // 209
};

namespace {

const StructDescriptor *Descriptor(uint32_t type)
{
    if (type < ZEB_TYPE_FIRST || type > ZEB_TYPE_LAST)
        return nullptr;
    const StructDescriptor &r = astdTable[type - ZEB_TYPE_FIRST];
    return r.count > 0 ? &r : nullptr;
}

uint32_t ElementSize(uint8_t fieldType)
{
    if (fieldType >= ZEB_TYPE_FIRST) {
        const StructDescriptor *d = Descriptor(fieldType);
        return d ? uint32_t(d->size) : 0;
    }
    return fieldType & 0x0F;
}

int FindField(const StructDescriptor &d, uint32_t id)
{
    if (id > 255)
        return -1;
    for (int i = 0; i < d.count; ++i)
        if (d.fields[i].id == id)
            return i;
    return -1;
}

// Room of field i: up to the next field, the last one up to the record's
// fixed size plus extra size 1.
uint64_t Room(const StructDescriptor &d, int i, uint64_t extra1)
{
    uint64_t end = i + 1 < d.count ? d.fields[i + 1].offset : uint64_t(d.size) + extra1;
    return end - d.fields[i].offset;
}

// Helper failures are stored while the cross-process lock is held.
void Fail(uint32_t code)
{
    StoreLastError(code);
}

// A helper buffer, its header read, checked against its record type and,
// for a memory handle, against the block's capacity.
struct Buffer {
    uint8_t *base = nullptr; // the header
    uint8_t *rec = nullptr;  // the record behind it
    const StructDescriptor *desc = nullptr;
    uint32_t type = 0, extra1 = 0, extra2 = 0, used = 0;
    uint64_t fixedPlus1 = 0; // fixed size + extra size 1
    uint64_t total = 0;      // fixed + extra 1 + extra 2

    // False with error 4 for a type without a row, sizes that overflow, or a
    // buffer larger than its memory block.
    bool Load(void *p, uint32_t capacity)
    {
        if (!p || capacity < sizeof(ZebStructHeader)) {
            Fail(ZEB_ERR_INVALID_PARAM);
            return false;
        }
        base = static_cast<uint8_t *>(p);
        rec = base + sizeof(ZebStructHeader);
        type = ZeLoad32(base);
        extra1 = ZeLoad32(base + 4);
        extra2 = ZeLoad32(base + 8);
        used = ZeLoad32(base + 12);
        desc = Descriptor(type);
        if (!desc) {
            Fail(ZEB_ERR_INVALID_PARAM);
            return false;
        }
        fixedPlus1 = uint64_t(desc->size) + extra1;
        total = fixedPlus1 + extra2;
        if (total + sizeof(ZebStructHeader) > 0xFFFFFFFFull ||
            (capacity != kNoCapacityLimit && total + sizeof(ZebStructHeader) > capacity)) {
            Fail(ZEB_ERR_INVALID_PARAM);
            return false;
        }
        return true;
    }
};

// Where a field (or one element of it) lies in the record.
struct Place {
    uint64_t at = 0;   // offset in the record
    uint64_t room = 0; // bytes from `at` that belong to the field
    uint8_t type = 0;  // the field's type
};

// Resolves position + field id to a place; false with the error stored.
bool Address(const Buffer &b, uint32_t position, uint32_t fieldId, Place &out)
{
    if (position == 0) {
        int i = FindField(*b.desc, fieldId);
        if (i < 0) {
            Fail(ZEB_ERR_INVALID_PARAM);
            return false;
        }
        out.at = b.desc->fields[i].offset;
        out.room = Room(*b.desc, i, b.extra1);
        out.type = b.desc->fields[i].type;
        return true;
    }
    if (((position >> 16) & 0xFF) != (b.type & 0xFF)) {
        Fail(ZEB_ERR_NO_FUNCTION);
        return false;
    }
    const uint8_t posType = uint8_t(position >> 24);
    const uint64_t base = position & 0xFFFF;
    if (posType >= ZEB_TYPE_FIRST) {
        const StructDescriptor *emb = Descriptor(posType);
        if (!emb) {
            Fail(ZEB_ERR_INVALID_PARAM);
            return false;
        }
        if (b.fixedPlus1 < uint64_t(emb->size) || base > b.fixedPlus1 - uint64_t(emb->size)) {
            Fail(ZEB_ERR_NO_FUNCTION);
            return false;
        }
        int i = FindField(*emb, fieldId);
        if (i < 0) {
            Fail(ZEB_ERR_INVALID_PARAM);
            return false;
        }
        out.at = base + emb->fields[i].offset;
        out.room = Room(*emb, i, 0); // inside the one element
        out.type = emb->fields[i].type;
        return true;
    }
    // A plain position already holds the element's place; the field id only
    // names a field of that type.
    int i = FindField(*b.desc, fieldId);
    if (i < 0 || b.desc->fields[i].type != posType) {
        Fail(ZEB_ERR_INVALID_PARAM);
        return false;
    }
    const uint64_t size = ElementSize(posType);
    if (base + size > b.fixedPlus1) {
        Fail(ZEB_ERR_NO_FUNCTION);
        return false;
    }
    const uint64_t start = b.desc->fields[i].offset;
    const uint64_t end = start + Room(*b.desc, i, b.extra1);
    out.at = base;
    out.room = (base >= start && base < end) ? end - base : size;
    out.type = posType;
    return true;
}

bool Resolve(void **p, uint32_t *capacity)
{
    return ResolveMemHandle(p, capacity);
}

// A further address argument of a helper, resolved together with the buffer.
struct Arg {
    void *p;
    uint32_t capacity = kNoCapacityLimit;
    template<typename T>
    explicit Arg(T *address) : p(const_cast<void *>(static_cast<const void *>(address)))
    {
    }
};

// A helper on one buffer: a memory handle that is none, in the buffer or in
// `other`, gives 0 at once (the last error untouched), a bad header
// `failure` with error 4.
template<typename R, typename Body>
R OnBuffer(void *buffer, R failure, Body body, Arg *other = nullptr)
{
    return WithApiLock<R>(failure, [&]() -> R {
        uint32_t capacity = kNoCapacityLimit;
        if (!Resolve(&buffer, &capacity))
            return R(0);
        if (other && !Resolve(&other->p, &other->capacity))
            return R(0);
        Buffer b;
        if (!b.Load(buffer, capacity))
            return failure;
        return body(b);
    });
}

// An addressing helper: the buffer and the place of the field.
template<typename R, typename Body>
R OnField(
    void *buffer, uint32_t position, uint32_t fieldId, R failure, Body body, Arg *other = nullptr)
{
    return OnBuffer<R>(
        buffer, failure,
        [&](Buffer &b) -> R {
            Place p;
            if (!Address(b, position, fieldId, p))
                return failure;
            return body(b, p);
        },
        other);
}

// 16 + fixed size + the extra sizes, or 0 (error 4) for a type without a
// row or a sum that does not fit 32 bits.
uint32_t WholeSize(uint32_t type, uint32_t extraSize1, uint32_t extraSize2)
{
    const StructDescriptor *d = Descriptor(type);
    const uint64_t total = d ? 16ull + uint64_t(d->size) + extraSize1 + extraSize2 : 0;
    if (!d || total > 0xFFFFFFFFull) {
        Fail(ZEB_ERR_INVALID_PARAM);
        return 0;
    }
    return uint32_t(total);
}

bool IsValueType(uint8_t t)
{
    return t == ZEB_FIELD_U8 || t == ZEB_FIELD_U16 || t == ZEB_FIELD_U32 || t == ZEB_FIELD_STRING;
}

} // namespace

ZE_API uint32_t ZebStructSizeOf(uint32_t type)
{
    return WithApiLock<uint32_t>(0, [&]() -> uint32_t {
        const StructDescriptor *d = Descriptor(type);
        if (!d) {
            Fail(ZEB_ERR_INVALID_PARAM);
            return 0;
        }
        return uint32_t(d->size);
    });
}

ZE_API uint32_t ZebStructCalcSize(uint32_t type, uint32_t extraSize1, uint32_t extraSize2)
{
    return WithApiLock<uint32_t>(0, [&] { return WholeSize(type, extraSize1, extraSize2); });
}

ZE_API ZebBool ZebStructInit(void *buffer, uint32_t type, uint32_t extraSize1, uint32_t extraSize2)
{
    return WithApiLock<ZebBool>(0, [&]() -> ZebBool {
        uint32_t capacity = kNoCapacityLimit;
        if (!Resolve(&buffer, &capacity))
            return 0;
        const uint32_t total = WholeSize(type, extraSize1, extraSize2);
        if (!total)
            return 0;
        if (!buffer || (capacity != kNoCapacityLimit && total > capacity)) {
            Fail(ZEB_ERR_INVALID_PARAM);
            return 0;
        }
        uint8_t *b = static_cast<uint8_t *>(buffer);
        ZeStore32(b, type);
        ZeStore32(b + 4, extraSize1);
        ZeStore32(b + 8, extraSize2);
        ZeStore32(b + 12, 0);
        std::memset(b + 16, 0, total - 16);
        return 1;
    });
}

ZE_API void *ZebStructGetAddr(void *buffer)
{
    return OnBuffer<void *>(buffer, nullptr, [](Buffer &b) -> void * { return b.rec; });
}

ZE_API uint32_t ZebStructGetSize(void *buffer)
{
    return OnBuffer<uint32_t>(buffer, 0, [](Buffer &b) { return uint32_t(b.total); });
}

ZE_API uint32_t ZebStructGetPosition(void *buffer, uint32_t, uint32_t fieldId, int32_t index)
{
    return OnBuffer<uint32_t>(buffer, 0, [&](Buffer &b) -> uint32_t {
        if (index < 0)
            return 0;
        int i = FindField(*b.desc, fieldId);
        if (i < 0) {
            Fail(ZEB_ERR_INVALID_PARAM);
            return 0;
        }
        const FieldDescriptor &f = b.desc->fields[i];
        const uint32_t word =
            uint32_t(f.offset) | ((b.type & 0xFF) << 16) | (uint32_t(f.type) << 24);
        if (index == 0)
            return word;
        const uint64_t size = ElementSize(f.type);
        const uint64_t offset = f.offset + uint64_t(index) * size;
        if ((uint64_t(index) + 1) * size > Room(*b.desc, i, b.extra1) || offset > 0xFFFF) {
            Fail(ZEB_ERR_INVALID_PARAM);
            return 0;
        }
        return (word & 0xFFFF0000u) | uint32_t(offset);
    });
}

ZE_API uint32_t ZebStructGetValue(void *buffer, uint32_t position, uint32_t fieldId)
{
    return OnField<uint32_t>(
        buffer, position, fieldId, 0xFFFFFFFFu, [](Buffer &b, Place &p) -> uint32_t {
            if (!IsValueType(p.type)) {
                Fail(ZEB_ERR_INVALID_PARAM);
                return 0xFFFFFFFFu;
            }
            const uint8_t *at = b.rec + p.at;
            const uint32_t v = p.type == 1 ? at[0] : p.type == 2 ? ZeLoad16(at) : ZeLoad32(at);
            if (v == 0xFFFFFFFEu)
                StoreLastError(0);
            return v;
        });
}

ZE_API ZebBool ZebStructSetValue(void *buffer, uint32_t position, uint32_t fieldId, uint32_t value)
{
    return OnField<ZebBool>(buffer, position, fieldId, 0, [&](Buffer &b, Place &p) -> ZebBool {
        if (!IsValueType(p.type)) {
            Fail(ZEB_ERR_INVALID_PARAM);
            return 0;
        }
        uint8_t *at = b.rec + p.at;
        if (p.type == 1)
            at[0] = uint8_t(value);
        else if (p.type == 2)
            ZeStore16(at, uint16_t(value));
        else
            ZeStore32(at, value);
        return 1;
    });
}

ZE_API uint32_t ZebStructGetString(
    void *buffer, uint32_t position, uint32_t fieldId, char *destination, uint32_t destinationSize)
{
    Arg dest(destination);
    return OnField<uint32_t>(
        buffer, position, fieldId, 0,
        [&](Buffer &b, Place &p) -> uint32_t {
            destination = static_cast<char *>(dest.p);
            destinationSize = ClampLength(destinationSize, dest.capacity);
            if (p.type != ZEB_FIELD_STRING) {
                Fail(ZEB_ERR_INVALID_PARAM);
                return 0;
            }
            // With 0x80000 the slot holds the text's offset, which must lie inside
            // the buffer with its NUL; otherwise the slot's own bytes are the text.
            uint64_t start = p.at;
            if (ZeLoad32(b.rec) & ZEB_FLAG_OFFSETS)
                start = ZeLoad32(b.rec + p.at);
            const void *nul = start < b.total
                ? std::memchr(b.rec + start, 0, std::size_t(b.total - start))
                : nullptr;
            if (!nul || (!destination && destinationSize)) {
                Fail(ZEB_ERR_INVALID_PARAM);
                return 0;
            }
            const uint32_t n = uint32_t(static_cast<const uint8_t *>(nul) - (b.rec + start));
            if (uint64_t(n) + 1 > destinationSize) {
                Fail(ZEB_ERR_AREA_TOO_SMALL);
                return n + 1;
            }
            std::memcpy(destination, b.rec + start, n + 1);
            return n;
        },
        &dest);
}

ZE_API ZebBool ZebStructSetString(
    void *buffer, uint32_t position, uint32_t fieldId, const char *text)
{
    Arg src(text);
    return OnField<ZebBool>(
        buffer, position, fieldId, 0,
        [&](Buffer &b, Place &p) -> ZebBool {
            text = static_cast<const char *>(src.p);
            const uint32_t textCapacity = src.capacity;
            if (p.type != ZEB_FIELD_STRING || !text) {
                Fail(ZEB_ERR_INVALID_PARAM);
                return 0;
            }
            const std::size_t limit =
                textCapacity == kNoCapacityLimit ? std::size_t(-1) : textCapacity;
            const std::size_t n = strnlen(text, limit);
            if (n == limit) {
                Fail(ZEB_ERR_INVALID_PARAM);
                return 0;
            }
            // One byte of extra size 2 always stays free; the test runs without
            // wrap-around on header fields the caller can write.
            if (uint64_t(b.used) > b.extra2 || uint64_t(n) + 1 + b.used + 1 > b.extra2) {
                Fail(ZEB_ERR_NO_MEMORY);
                return 0;
            }
            const uint64_t at = b.fixedPlus1 + b.used;
            std::memcpy(b.rec + at, text, n + 1);
            ZeStore32(b.rec + p.at, uint32_t(at));
            ZeStore32(b.base + 12, b.used + uint32_t(n) + 1);
            ZeStore32(b.rec, ZeLoad32(b.rec) | ZEB_FLAG_OFFSETS);
            return 1;
        },
        &src);
}

ZE_API uint32_t ZebStructGetData(
    void *buffer, uint32_t position, uint32_t fieldId, void *destination, uint32_t destinationSize)
{
    Arg dest(destination);
    return OnField<uint32_t>(
        buffer, position, fieldId, 0,
        [&](Buffer &b, Place &p) -> uint32_t {
            destination = dest.p;
            destinationSize = ClampLength(destinationSize, dest.capacity);
            const uint32_t n = uint32_t(p.room < destinationSize ? p.room : destinationSize);
            if (n && !destination) {
                Fail(ZEB_ERR_INVALID_PARAM);
                return 0;
            }
            if (n)
                std::memcpy(destination, b.rec + p.at, n);
            return n;
        },
        &dest);
}

ZE_API uint32_t ZebStructSetData(
    void *buffer, uint32_t position, uint32_t fieldId, const void *source, uint32_t length)
{
    Arg src(source);
    return OnField<uint32_t>(
        buffer, position, fieldId, 0,
        [&](Buffer &b, Place &p) -> uint32_t {
            source = src.p;
            length = ClampLength(length, src.capacity);
            const uint32_t n = uint32_t(p.room < length ? p.room : length);
            if (n && !source) {
                Fail(ZEB_ERR_INVALID_PARAM);
                return 0;
            }
            if (n)
                std::memmove(b.rec + p.at, source, n);
            std::memset(b.rec + p.at + n, 0, std::size_t(p.room - n));
            return n;
        },
        &src);
}

namespace {

// The other record of GetStruct and SetStruct (resolved already), loaded.
bool LoadOther(const Arg &other, Buffer &o)
{
    return o.Load(other.p, other.capacity);
}

} // namespace

ZE_API ZebBool ZebStructGetStruct(
    void *buffer, uint32_t position, uint32_t fieldId, void *destination)
{
    Arg dest(destination);
    return OnField<ZebBool>(
        buffer, position, fieldId, 0,
        [&](Buffer &b, Place &p) -> ZebBool {
            Buffer d;
            if (!LoadOther(dest, d))
                return 0;
            if (p.type < ZEB_TYPE_FIRST || p.type != d.type) {
                Fail(ZEB_ERR_INVALID_PARAM);
                return 0;
            }
            if (p.room > d.fixedPlus1) {
                Fail(ZEB_ERR_NO_MEMORY);
                return 0;
            }
            std::memmove(d.rec, b.rec + p.at, std::size_t(p.room));
            return 1;
        },
        &dest);
}

ZE_API ZebBool ZebStructSetStruct(
    void *buffer, uint32_t position, uint32_t fieldId, const void *source)
{
    Arg src(source);
    return OnField<ZebBool>(
        buffer, position, fieldId, 0,
        [&](Buffer &b, Place &p) -> ZebBool {
            Buffer s;
            if (!LoadOther(src, s))
                return 0;
            if (p.type < ZEB_TYPE_FIRST || p.type != s.type) {
                Fail(ZEB_ERR_INVALID_PARAM);
                return 0;
            }
            if (s.fixedPlus1 > p.room) {
                Fail(ZEB_ERR_NO_MEMORY);
                return 0;
            }
            std::memmove(b.rec + p.at, s.rec, std::size_t(s.fixedPlus1));
            return 1;
        },
        &src);
}

ZE_API uint32_t ZebBitResetSet(uint32_t value, uint32_t reset, uint32_t set)
{
    return WithApiLock<uint32_t>(0, [&] { return (value & ~reset) | set; });
}
