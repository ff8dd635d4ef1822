/* libze: system, status, version and error-text queries, server
 * enumeration, network management queries and diagnosis. */
#ifndef ZE_SYSTEM_H
#define ZE_SYSTEM_H

#include <stdint.h>

#include "ze_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The runtime's version word: major 6 (low byte 2 plus 4 extra majors of
 * 60), minor 40. ZebGetVersion3 turns it into (major << 8) | minor. */
#define ZEB_RUNTIME_VERSION_WORD 0x11802u

/* Sub-function 0x00 the ZebSystem record, 0x10 the server record (u16 132,
 * 132 bytes, u16 sum), 0x20 the server's address text. A length below the
 * record's 24 bytes gives 24 without an error. Errors: 5,
 * `ZEB_ERR_AREA_TOO_SMALL`: 0x10, the size needed; 9, `ZEB_ERR_NO_FUNCTION`:
 * sub-function 0x30; 37, `ZEB_ERR_COMMAND`: another sub-function. */
ZE_API uint32_t ZebQuerySystem2(uint32_t handle, uint32_t flags, void *buffer, uint32_t length);

/* The ZebStatus record: status word 0x03D0, bit 12 when the subsystem order
 * names KERNEL, bit 13 when it names ZELAN. Result 4. Errors: 5,
 * `ZEB_ERR_AREA_TOO_SMALL`: a size below 4 (result 4); 37, `ZEB_ERR_COMMAND`:
 * a sub-function other than 0x00. */
ZE_API uint32_t ZebQueryStatus2(uint32_t handle, uint32_t flags, void *area, uint32_t size);

/* Handle 0 or a subsystem. Sub-function 0x00: the text of the last error in
 * the language that ZELANG and LANG choose; 0x10: the driver and server
 * ZebVersion records (flag bits 0 and 1 choose, bit 3 asks for the text);
 * 0x20 and 0x30: the version text. A length of 0 asks for the size (no
 * error). Errors: 4, `ZEB_ERR_INVALID_PARAM`: handle 0 with sub-function
 * 0x00 or flag bit 1, a last error above 129, no text for it; 5,
 * `ZEB_ERR_AREA_TOO_SMALL`: the size needed. */
ZE_API uint32_t ZebQueryInfo2(uint32_t handle, uint32_t flags, void *buffer, uint32_t length);
#define ZEB_INFO_DRIVER 0x1u /* sub-function 0x10: the driver's record */
#define ZEB_INFO_SERVER 0x2u /* sub-function 0x10: the server's record */

/* 0xFF02. Fails only without a lock (12, `ZEB_ERR_NO_MEMORY`). */
ZE_API uint32_t ZebGetVersion2(void);
/* (major << 8) | minor of handle 0, the local subsystem or a key server;
 * 0 with the handle's error. */
ZE_API uint32_t ZebGetVersion3(uint32_t handle);

/* Sub-function 0x00 and 0x20: a control word (the length argument); 0x10:
 * up to 4096 bytes of data for a server; 0x30: drops asynchronous actions
 * (length 0: all of the subsystem's; otherwise the one whose id is the
 * length taken as signed; an unknown id is no failure). Errors: 4,
 * `ZEB_ERR_INVALID_PARAM`: 0x10 an odd length or one above 4096, 0x00, 0x20
 * and 0x30 data not null, 0x30 made asynchronously with length 0 or naming
 * the call's own action; 37, `ZEB_ERR_COMMAND`: 0x10 and 0x20 on the local
 * subsystem, another sub-function. */
ZE_API ZebBool ZebControlSystem2(uint32_t handle, uint32_t flags, void *data, uint32_t length);

/* The key servers of the network, '|'-separated (flag bit 0: addresses).
 * Sub-function 0x00 the whole list; 0x10 the entry after the name held in
 * the buffer (an empty name: the first; after the last: 0 with error 105,
 * `ZEB_ERR_SERVER_UNKNOWN`). Errors: 4, `ZEB_ERR_INVALID_PARAM`: 0x10 a name
 * not in the list; 5, `ZEB_ERR_AREA_TOO_SMALL`: the size needed; 12,
 * `ZEB_ERR_NO_MEMORY`: no memory; 36, `ZEB_ERR_INVALID_ADDRESS`: a name of
 * 512 characters or more; 37, `ZEB_ERR_COMMAND`: another sub-function; and
 * the network side's (96, `ZEB_ERR_NO_NETWORK`, ...). */
ZE_API uint32_t ZebEnumServers2(uint32_t flags, void *buffer, uint32_t length);
#define ZEB_SERVERS_ADDRESSES 0x1u /* addresses in place of names */

/* Network management queries of a key server; the answers are ZebNetBase
 * and ZebNetSlot records with offsets (flag 0x80000 is required). They take
 * the locks of any other call on a handle.
 * Errors: 4, `ZEB_ERR_INVALID_PARAM`: not a key server or 0x80000 missing;
 * 11, `ZEB_ERR_NOT_SUPPORTED`: a sub-function other than 0x00 and 0x10
 * (ZemQueryNetUser: other than 0x00); and the network side's. */
ZE_API uint32_t ZemQueryNetServer(uint32_t handle, uint32_t flags, void *buffer, uint32_t length);
ZE_API uint32_t ZemQueryNetCluster(
    uint32_t handle, uint32_t flags, uint32_t selector, void *buffer, uint32_t length);
ZE_API uint32_t ZemQueryNetUser(uint32_t handle, uint32_t flags, uint32_t selector1,
    uint32_t selector2, void *buffer, uint32_t length);

/* A diagnosis request to a key server. Sub-function 0x30 sends `length`
 * bytes of data (length 0 and mode 1: data is a text of at most 4096
 * characters, sent with its NUL); the others read up to `length` bytes of
 * answer into data. Errors: 9, `ZEB_ERR_NO_FUNCTION`: the local subsystem;
 * and the network side's. */
ZE_API uint32_t ZebDiagnose2(
    uint32_t handle, uint32_t flags, void *data, uint32_t length, uint32_t mode);

#ifdef __cplusplus
}
#endif

#endif
