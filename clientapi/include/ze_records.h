/* libze: the API records, the structure descriptor table and helpers, the
 * port and key functions, and the opening of a key server's subsystem. */
#ifndef ZE_RECORDS_H
#define ZE_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "ze_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Record type codes (ZEB_TYPE_FIRST to ZEB_TYPE_LAST; the others of that
 * range have no record). */
enum {
    ZEB_TYPE_FIRST = 192,
    ZEB_TYPE_BOXCONFIG = 194,
    ZEB_TYPE_BOXDATA = 195,
    ZEB_TYPE_BOXENTRY = 196,
    ZEB_TYPE_BOXLIST = 197,
    ZEB_TYPE_PORT = 199,
    ZEB_TYPE_PORTNAME = 200,
    ZEB_TYPE_SERIAL = 203,
    ZEB_TYPE_STATUS = 204,
    ZEB_TYPE_SYSTEM = 205,
    ZEB_TYPE_NETBASE = 206,
    ZEB_TYPE_NETSLOT = 207,
    ZEB_TYPE_VERSION = 209,
    ZEB_TYPE_LAST = ZEB_TYPE_VERSION
};

/* Field types of a field descriptor. */
enum {
    ZEB_FIELD_U8 = 1,
    ZEB_FIELD_U16 = 2,
    ZEB_FIELD_U32 = 4,
    ZEB_FIELD_STRING = 36 /* a string slot, as wide as an address */
};

#pragma pack(push, 1)

typedef struct ZebSerial { /* 203 */
    uint32_t serial;       /* 94 */
    uint16_t prefix;       /* 81 */
    uint16_t spare;        /* 85 */
} ZebSerial;

typedef struct ZebBoxEntry { /* 196 */
    uint32_t word;           /* 33: bits 0-3 slot, 8-11 kind, 12-14 extension, 16-18 flags */
    uint32_t value4;         /* 64 */
    uint32_t value8;         /* 73 */
    uint32_t value12;        /* 61 */
    uint32_t value16;        /* 62 */
} ZebBoxEntry;

typedef struct ZebBoxData {  /* 195 */
    uint32_t flags;          /* 33 */
    uint16_t version;        /* 91 */
    uint16_t count;          /* 24 */
    ZebBoxEntry entries[10]; /* 7 */
} ZebBoxData;

typedef struct ZebBoxConfig { /* 194 */
    uint32_t flags;           /* 33 */
    uint16_t version;         /* 91 */
    uint16_t spare;           /* 85 */
    uint32_t word1;           /* 65 */
    uint32_t word2;           /* 58: bits 0-3 the four configuration bits */
    uint16_t extra16;         /* no field: supplied when the buffer holds 20 bytes */
    uint16_t extra18;
} ZebBoxConfig;

typedef struct ZebBoxList { /* 197 */
    uint32_t flags;         /* 33 */
    uint16_t count;         /* 22 */
    uint16_t spare;         /* 85 */
    ZebSerial keys[1];      /* 8: further ones behind the fixed part */
} ZebBoxList;

typedef struct ZebPort { /* 199 */
    uint32_t address;    /* 96 */
    uint16_t value4;     /* 36 */
    uint8_t reserved6[6];
    uint8_t busType; /* 0 Local, 1 ISA, 2 EISA, 3 MCA, 4 TurbC, 5 PCI, 255 none */
    uint8_t unit;
    uint8_t reserved14[2];
} ZebPort;

typedef struct ZebPortName { /* 200 */
    uint32_t flags;          /* 33 */
    uint32_t number;         /* 41 */
    const char *name;        /* 49: string slot */
} ZebPortName;

typedef struct ZebStatus { /* 204 */
    uint16_t status;       /* 79 */
    uint16_t value2;       /* 76 */
} ZebStatus;

typedef struct ZebSystem { /* 205 */
    uint32_t flags;        /* 33 */
    const char *name;      /* 50: string slot, the system name */
    uint16_t value39;
    uint16_t value26;
    uint16_t value25;
    uint16_t value21;
    uint16_t value27;
    uint16_t value86;
} ZebSystem;

typedef struct ZebNetBase { /* 206: filled by the key server */
    uint8_t f6[8];
    uint8_t f10;
    uint8_t f11;
    uint8_t f16[2];
    uint8_t f82[2];
    uint8_t f23[2];
    uint16_t f20;
    uint16_t f18;
    uint32_t f60;
    uint32_t f56;
    uint16_t f32;
    uint16_t f90;
    uint16_t f74;
    uint16_t f31;
    uint16_t f89;
    uint8_t f13;
    uint8_t f98[5];
    uint8_t f1[16];
    uint32_t f72;
} ZebNetBase;

typedef struct ZebNetSlot { /* 207: filled by the key server */
    uint8_t f53[16];
    uint16_t f30;
    uint16_t f88;
    uint16_t f29;
    uint16_t f87;
    uint16_t f80;
    uint8_t f97[2];
    uint32_t f63;
    uint32_t f71;
    uint32_t f69;
    uint16_t f17;
    uint16_t f75;
    uint32_t f55;
    uint8_t f12;
    uint8_t f98[7];
} ZebNetSlot;

typedef struct ZebVersion { /* 209 */
    uint16_t major;         /* 91 */
    uint16_t minor;         /* 101 */
    uint16_t build;         /* 102 */
    uint16_t revision;      /* 103 */
    uint16_t year;          /* 104 */
    uint8_t month;          /* 105 */
    uint8_t day;            /* 106 */
    uint32_t last;          /* 66 */
} ZebVersion;

/* The 16 bytes the structure helpers expect in front of a record. */
typedef struct ZebStructHeader {
    uint32_t type;
    uint32_t extraSize1; /* behind the fixed part: more array elements */
    uint32_t extraSize2; /* behind that: room for strings */
    uint32_t used2;      /* bytes of extraSize2 in use */
} ZebStructHeader;

typedef struct FieldDescriptor {
    uint8_t id;
    uint8_t type;
    uint16_t offset;
} FieldDescriptor;

#pragma pack(pop)

typedef struct StructDescriptor {
    int32_t count;
    int32_t size;
    const FieldDescriptor *fields;
} StructDescriptor;

/* Indexed by type - ZEB_TYPE_FIRST over ZEB_TYPE_FIRST to ZEB_TYPE_LAST;
 * rows without a record have count 0 and no fields. */
extern ZE_API const StructDescriptor astdTable[ZEB_TYPE_LAST - ZEB_TYPE_FIRST + 1];

/* Structure helpers. A buffer is a ZebStructHeader followed by the record;
 * every address argument may be a memory handle (a value from 1 to 65535
 * that is none: 0 at once, error 1, `ZEB_ERR_INVALID_HANDLE`). Each helper
 * that takes a type or a buffer fails with error 4, `ZEB_ERR_INVALID_PARAM`,
 * when the type (or the header's) is not ZEB_TYPE_FIRST to ZEB_TYPE_LAST
 * with a record; the addressing helpers (a position and a field id) fail
 * with 4, `ZEB_ERR_INVALID_PARAM`, when the field is not found or is of the
 * wrong kind, and with 9, `ZEB_ERR_NO_FUNCTION`, when the position names
 * another type or lies outside the record. */
ZE_API uint32_t ZebStructSizeOf(uint32_t type);
ZE_API uint32_t ZebStructCalcSize(uint32_t type, uint32_t extraSize1, uint32_t extraSize2);
ZE_API ZebBool ZebStructInit(void *buffer, uint32_t type, uint32_t extraSize1, uint32_t extraSize2);
/* The record behind the header; never fails. */
ZE_API void *ZebStructGetAddr(void *buffer);
ZE_API uint32_t ZebStructGetSize(void *buffer);
/* Errors: 4, `ZEB_ERR_INVALID_PARAM`, also for an index beyond the field's
 * room. */
ZE_API uint32_t ZebStructGetPosition(
    void *buffer, uint32_t ignored, uint32_t fieldId, int32_t index);
/* Field types 1, 2, 4 and 36 only (else 4, `ZEB_ERR_INVALID_PARAM`). A value
 * 0xFFFFFFFE read from a 4-byte field sets the last error to 0. */
ZE_API uint32_t ZebStructGetValue(void *buffer, uint32_t position, uint32_t fieldId);
ZE_API ZebBool ZebStructSetValue(void *buffer, uint32_t position, uint32_t fieldId, uint32_t value);
/* Errors: 4, `ZEB_ERR_INVALID_PARAM`: not a string slot; 5,
 * `ZEB_ERR_AREA_TOO_SMALL`: the destination too small (result the length
 * needed). */
ZE_API uint32_t ZebStructGetString(
    void *buffer, uint32_t position, uint32_t fieldId, char *destination, uint32_t destinationSize);
/* Errors: 4, `ZEB_ERR_INVALID_PARAM`: not a string slot; 12,
 * `ZEB_ERR_NO_MEMORY`: no room left in extra size 2. */
ZE_API ZebBool ZebStructSetString(
    void *buffer, uint32_t position, uint32_t fieldId, const char *text);
/* The bytes copied; errors: 4, `ZEB_ERR_INVALID_PARAM`: not a data field. */
ZE_API uint32_t ZebStructGetData(
    void *buffer, uint32_t position, uint32_t fieldId, void *destination, uint32_t destinationSize);
ZE_API uint32_t ZebStructSetData(
    void *buffer, uint32_t position, uint32_t fieldId, const void *source, uint32_t length);
/* Errors: 4, `ZEB_ERR_INVALID_PARAM`: not an embedded record of the other
 * buffer's type; 12, `ZEB_ERR_NO_MEMORY`: the record does not fit. */
ZE_API ZebBool ZebStructGetStruct(
    void *buffer, uint32_t position, uint32_t fieldId, void *destination);
ZE_API ZebBool ZebStructSetStruct(
    void *buffer, uint32_t position, uint32_t fieldId, const void *source);
/* (value & ~reset) | set; never fails. */
ZE_API uint32_t ZebBitResetSet(uint32_t value, uint32_t reset, uint32_t set);

/* Port functions. `port` is a port number when flags bit 3 is set, else the
 * address of a port name (or a memory handle holding it); see
 * ZEB_FLAG_BY_NUMBER. Errors of all three: 3, `ZEB_ERR_INVALID_PORT`: a port
 * name not parsed to its end or no such port; 4, `ZEB_ERR_INVALID_PARAM`: a
 * null buffer with a length; 36, `ZEB_ERR_INVALID_ADDRESS`: a name of 512
 * characters or more (key server); and the port driver's and the network
 * side's. */
/* Sub-function 0x00 the port list ('|'-separated), 0x10 the port after the
 * name in the buffer. Errors: 4, `ZEB_ERR_INVALID_PARAM`: another
 * sub-function; 5, `ZEB_ERR_AREA_TOO_SMALL`: the size needed. */
ZE_API uint32_t ZebEnumPorts2(uint32_t handle, uint32_t flags, char *buffer, uint32_t length);
/* Errors: 5, `ZEB_ERR_AREA_TOO_SMALL`: the size needed; 37,
 * `ZEB_ERR_COMMAND`: a sub-function not offered. */
ZE_API uint32_t ZebQueryPort2(
    uint32_t handle, uint32_t flags, const char *port, void *buffer, uint32_t length);
/* Errors: 4, `ZEB_ERR_INVALID_PARAM`: a configuration above 16 bytes; 37,
 * `ZEB_ERR_COMMAND`: a sub-function other than 0x00. */
ZE_API ZebBool ZebSetPort2(
    uint32_t handle, uint32_t flags, const char *port, const void *data, uint32_t length);

/* Key functions. Errors of both: 3, `ZEB_ERR_INVALID_PORT`, and 36,
 * `ZEB_ERR_INVALID_ADDRESS`, as for the port functions; 5,
 * `ZEB_ERR_AREA_TOO_SMALL`: the size needed; 37, `ZEB_ERR_COMMAND`: a
 * sub-function not offered; and the port driver's and the network side's. */
/* The keys at a port. No key at the port is no failure (error 8,
 * `ZEB_ERR_NO_KEY`, cleared) when the buffer took the header. */
ZE_API uint32_t ZebListPort2(
    uint32_t handle, uint32_t flags, const char *port, void *buffer, uint32_t length);
/* Errors: 11, `ZEB_ERR_NOT_SUPPORTED`: no extended information for the key
 * (sub-function 0x20). */
ZE_API uint32_t ZebListBox2(uint32_t handle, uint32_t flags, const char *port, const ZebSerial *key,
    void *buffer, uint32_t length);

/* A key server's subsystem for a client: the handle (16 or more), or 0 with
 * the last error set (96, `ZEB_ERR_NO_NETWORK`: network not available; 105,
 * `ZEB_ERR_SERVER_UNKNOWN`: server not found; ...). */
ZE_API uint32_t ZeOpenSubSystem(const char *clientName, const char *server);
/* Gives the handle and its subsystem back; false with the last error set. */
ZE_API ZebBool ZeReleaseSubSystem(uint32_t handle);

#ifdef __cplusplus
}
#endif

#endif
