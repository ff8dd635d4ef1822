/* libze core: handles, last error, asynchronous results, memory handles.
 *
 * How every exported function fails: it returns 0 (false, a null pointer),
 * or, when the caller's area is too small, the size needed with error 5,
 * `ZEB_ERR_AREA_TOO_SMALL`; ZebGetLastError then gives the reason. A call
 * that succeeds with the result 0 sets the last error to 0; one that
 * succeeds with another result leaves it as it was. Errors are written as
 * the code and its name, "5, `ZEB_ERR_AREA_TOO_SMALL`".
 *
 * Errors that any call on a handle can give, besides those listed at its
 * declaration: 1, `ZEB_ERR_INVALID_HANDLE`: the handle names no subsystem,
 * or an address argument from 1 to 65535 is no memory handle of this
 * process; 11, `ZEB_ERR_NOT_SUPPORTED`: flag 0x10000; 14, `ZEB_ERR_LEVEL`: a
 * level above 1; 66, `ZEB_ERR_TOO_MANY_ACTIONS`: no memory for an
 * asynchronous action; 12, `ZEB_ERR_NO_MEMORY`: no lock could be had or the
 * shared segment is corrupt. A call that goes to a key server may give the
 * network side's errors as well (96, `ZEB_ERR_NO_NETWORK`: network not
 * available; 105, `ZEB_ERR_SERVER_UNKNOWN`: server not found; ...).
 */
#ifndef ZE_CORE_H
#define ZE_CORE_H

#include <stdint.h>

/* Every exported function of libze carries this (and C linkage, from the
 * extern "C" block of its declaration); everything else is hidden. */
#ifndef ZE_API
#define ZE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A 32-bit truth value: 0 false, non-zero true. An asynchronous call returns
 * its (negative) action id through it. */
typedef int32_t ZebBool;

/* The local subsystem's handle; valid without opening. */
#define ZEB_LOCAL_SUBSYSTEM 1u

/* Flags word of the facade functions. */
#define ZEB_FLAG_BY_NUMBER 0x00000008u /* port functions: port given by number */
#define ZEB_SUBFUNCTION_MASK 0x000000F0u
#define ZEB_LEVEL_MASK 0x0000FF00u
#define ZEB_FLAG_UNSUPPORTED 0x00010000u /* refused: 11, `ZEB_ERR_NOT_SUPPORTED` */
#define ZEB_FLAG_ASYNC 0x00020000u
#define ZEB_FLAG_NO_DEFAULTS 0x00040000u
#ifndef ZEB_FLAG_OFFSETS
#define ZEB_FLAG_OFFSETS 0x80000u
#endif

/* Sub-functions (bits 4 to 7; 0x00 has no name) and level 1 of a flags word. */
#define ZEB_SUBFUNCTION_10 0x00000010u
#define ZEB_SUBFUNCTION_20 0x00000020u
#define ZEB_SUBFUNCTION_30 0x00000030u
#define ZEB_LEVEL_1 0x00000100u

/* Error codes of the client runtime. */
#define ZEB_OK 0u
#define ZEB_ERR_INVALID_HANDLE 1u
#define ZEB_ERR_NO_MORE_HANDLES 2u
#define ZEB_ERR_INVALID_PORT 3u
#define ZEB_ERR_INVALID_PARAM 4u
#define ZEB_ERR_AREA_TOO_SMALL 5u
#define ZEB_ERR_NO_KEY 8u
#define ZEB_ERR_NO_FUNCTION 9u
#define ZEB_ERR_NOT_SUPPORTED 11u
#define ZEB_ERR_NO_MEMORY 12u
#define ZEB_ERR_LEVEL 14u
#define ZEB_ERR_INVALID_ADDRESS 36u
#define ZEB_ERR_COMMAND 37u
#define ZEB_ERR_NOT_COMPLETED 64u
#define ZEB_ERR_UNDEFINED_ACTION 65u
#define ZEB_ERR_TOO_MANY_ACTIONS 66u
#define ZEB_ERR_NO_NETWORK 96u      /* the network system is not available */
#define ZEB_ERR_NET_RECEIVE 98u     /* a network answer could not be received */
#define ZEB_ERR_SERVER_UNKNOWN 105u /* no such server in the network */

/* Last error of this process. It is one value for all threads of the
 * process: with several threads calling at once, a failed call's error may
 * already have been replaced (by 0 from another thread's success, say) when
 * that thread asks for it. Callers that need the error of their own call
 * keep the library's calls to one thread at a time. Never fails. */
ZE_API uint32_t ZebGetLastError(void);
/* Sets the last error to `code`; returns 0. Only 12, `ZEB_ERR_NO_MEMORY`, when
 * no lock could be had. */
ZE_API uint32_t ZebSetLastError(uint32_t code);

/* Result of an asynchronous call: true once, with the result stored at
 * `result` (may be null, or a memory handle). Errors: 65,
 * `ZEB_ERR_UNDEFINED_ACTION`: no such action (or asked again); 64,
 * `ZEB_ERR_NOT_COMPLETED`: not completed yet; 1, `ZEB_ERR_INVALID_HANDLE`:
 * `result` no memory handle. The action's own error, when it failed,
 * becomes the last error. */
ZE_API ZebBool ZebIsComplete(int32_t actionId, uint32_t *result);

/* Completion notification is not offered: each sets 9, `ZEB_ERR_NO_FUNCTION`,
 * and returns 0. */
ZE_API uint32_t ZebSetCompletionEvent(uint32_t handle, void *event);
ZE_API void *ZebGetCompletionEvent(uint32_t handle);
ZE_API uint32_t ZebSetCompletionFunction(uint32_t handle, void (*function)(int32_t actionId));
ZE_API void *ZebGetCompletionFunction(uint32_t handle);

/* Memory handles: blocks of up to 65500 bytes, usable wherever a facade
 * function takes an address; valid only in the process that made them.
 * These four set the last error themselves. */
/* The new handle, or 0: 4, `ZEB_ERR_INVALID_PARAM`: a length above 65500;
 * 2, `ZEB_ERR_NO_MORE_HANDLES`: the handle table full or no memory; 12,
 * `ZEB_ERR_NO_MEMORY`: no lock or a corrupt segment. */
ZE_API uint32_t ZebAllocMem(uint32_t reserved, uint32_t length);
/* False: 1, `ZEB_ERR_INVALID_HANDLE`: not a memory handle of this process;
 * 12, `ZEB_ERR_NO_MEMORY`: no lock. */
ZE_API ZebBool ZebFreeMem(uint32_t handle);
/* The bytes copied (at most the block's and the other side's capacity), or
 * 0: 1, `ZEB_ERR_INVALID_HANDLE`: a handle that is no memory handle of this
 * process; 4, `ZEB_ERR_INVALID_PARAM`: a null address with a length; 12,
 * `ZEB_ERR_NO_MEMORY`: no lock. A successful call sets the last error to 0. */
ZE_API uint32_t ZebWriteMem(uint32_t handle, const void *source, uint32_t length);
ZE_API uint32_t ZebReadMem(uint32_t handle, void *destination, uint32_t length);

#ifdef __cplusplus
}
#endif

#endif
