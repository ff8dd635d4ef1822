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
 * 132 bytes, u16 sum), 0x20 the server's address text. */
ZE_API uint32_t ZebQuerySystem2(uint32_t handle, uint32_t flags, void *buffer, uint32_t length);

/* The ZebStatus record: status word 0x03D0, bit 12 when the subsystem order
 * names KERNEL, bit 13 when it names ZELAN. Result 4. */
ZE_API uint32_t ZebQueryStatus2(uint32_t handle, uint32_t flags, void *area, uint32_t size);

/* Handle 0 or a subsystem. Sub-function 0x00: the text of the last error in
 * the language that ZELANG and LANG choose; 0x10: the driver and server
 * ZebVersion records (flag bits 0 and 1 choose, bit 3 asks for the text);
 * 0x20 and 0x30: the version text. A length of 0 asks for the size. */
ZE_API uint32_t ZebQueryInfo2(uint32_t handle, uint32_t flags, void *buffer, uint32_t length);
#define ZEB_INFO_DRIVER 0x1u /* sub-function 0x10: the driver's record */
#define ZEB_INFO_SERVER 0x2u /* sub-function 0x10: the server's record */

ZE_API uint32_t ZebGetVersion2(void);
ZE_API uint32_t ZebGetVersion3(uint32_t handle);

/* Sub-function 0x00 and 0x20: a control word (the length argument); 0x10:
 * up to 4096 bytes of data for a server; 0x30: drops asynchronous actions
 * (length 0: all of the subsystem's; otherwise the one whose id is the
 * length taken as signed). */
ZE_API ZebBool ZebControlSystem2(uint32_t handle, uint32_t flags, void *data, uint32_t length);

/* The key servers of the network, '|'-separated (flag bit 0: addresses).
 * Sub-function 0x00 the whole list; 0x10 the entry after the name held in
 * the buffer (an empty name: the first; after the last: 0 with error 105). */
ZE_API uint32_t ZebEnumServers2(uint32_t flags, void *buffer, uint32_t length);
#define ZEB_SERVERS_ADDRESSES 0x1u /* addresses in place of names */

/* Network management queries of a key server; the answers are ZebNetBase
 * and ZebNetSlot records with offsets (flag 0x80000 is required). */
ZE_API uint32_t ZemQueryNetServer(uint32_t handle, uint32_t flags, void *buffer, uint32_t length);
ZE_API uint32_t ZemQueryNetCluster(
    uint32_t handle, uint32_t flags, uint32_t selector, void *buffer, uint32_t length);
ZE_API uint32_t ZemQueryNetUser(uint32_t handle, uint32_t flags, uint32_t selector1,
    uint32_t selector2, void *buffer, uint32_t length);

/* A diagnosis request to a key server. Sub-function 0x30 sends `length`
 * bytes of data (length 0 and mode 1: data is a text of at most 4096
 * characters, sent with its NUL); the others read up to `length` bytes of
 * answer into data. */
ZE_API uint32_t ZebDiagnose2(
    uint32_t handle, uint32_t flags, void *data, uint32_t length, uint32_t mode);

#ifdef __cplusplus
}
#endif

#endif
