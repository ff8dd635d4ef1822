// The frame of the port and key functions (RunPortCall) and its parts that
// touch the call context: the port argument, what becomes of a shaping
// error, and the port name a server takes.
#ifndef ZE_PORTCALL_H
#define ZE_PORTCALL_H

#include <cstdint>

#include "callframe.h"
#include "locks.h"
#include "netside.h"
#include "portdriver.h"
#include "servers.h"

namespace ze {

// A port argument: a name (flags bit 3 clear) may be a memory handle and
// must end within its block (else `unterminated`); a number is taken as it
// is. False when a memory-handle argument is none (call error 1,
// `ZEB_ERR_INVALID_HANDLE`).
bool ResolvePortArg(uint32_t flags, const char *port, PortArg &arg, bool &unterminated);

// A shaping error, when there is one, becomes the call error.
inline void SetShapeError(int err)
{
    if (err)
        SetCallError(err);
}

// Server paths send a port name shorter than kMaxServerText (else error 36,
// `ZEB_ERR_INVALID_ADDRESS`).
inline bool ServerNameOk(const PortArg &arg)
{
    return arg.byNumber || CheckStringLength(arg.name, kMaxServerText) != 0;
}

// The steps of a call on a subsystem's ports, in the order every port and
// key function takes them, inside WithApiFrame (the sides' files read
// first): the call context reset, the arguments resolved (`resolve`; false
// ends the call with the error it set), the handle's call begun. Then
// `refuse` may name the error that ends the call; else it goes to the key
// server (`server`, with the request in its NetCall, when `serverTakes`
// agrees) or to the local port driver (`local`, whose shaping error becomes
// the call error). `end` makes the function's answer of the result, 0 when
// the call ended early.
template<typename End, typename Resolve, typename Refuse, typename ServerTakes, typename Server,
    typename Local>
auto RunOnPorts(uint32_t handle, uint32_t flags, End end, Resolve resolve, Refuse refuse,
    ServerTakes serverTakes, Server server, Local local)
{
    using R = decltype(end(0u));
    return WithApiFrame<R>(kReadsSides, R(0), [&]() -> R {
        ResetCallContext();
        if (!resolve() || !BeginHandleCall(handle, flags))
            return end(0);
        uint32_t r = 0;
        if (const int e = refuse()) {
            SetCallError(e);
        } else if (CallOnServer()) {
            if (serverTakes()) {
                NetCall c = BeginNetCall();
                r = server(c);
                EndNetCall(c);
            }
        } else {
            int err = 0;
            r = local(LocalPorts(), err);
            SetShapeError(err);
        }
        return end(r);
    });
}

// The frame of a function on one port (`port`, see ResolvePortArg): its port
// argument resolved first, then its others (`resolve`). A parameter `bad`
// finds, or no port name at all, is error 4, `ZEB_ERR_INVALID_PARAM`; an
// unterminated name error 3, `ZEB_ERR_INVALID_PORT`; a server gets the name
// only when ServerNameOk. `server` and `local` get the resolved argument.
template<typename End, typename Resolve, typename Bad, typename Server, typename Local>
auto RunPortCall(uint32_t handle, uint32_t flags, const char *port, End end, Resolve resolve,
    Bad bad, Server server, Local local)
{
    PortArg arg;
    bool unterminated = false;
    return RunOnPorts(
        handle, flags, end,
        [&] { return ResolvePortArg(flags, port, arg, unterminated) && resolve(); },
        [&]() -> int {
            if (bad() || (!arg.byNumber && !arg.name))
                return ZEB_ERR_INVALID_PARAM;
            return unterminated ? ZEB_ERR_INVALID_PORT : 0;
        },
        [&] { return ServerNameOk(arg); }, [&](NetCall &c) { return server(c, arg); },
        [&](PortDriver &drv, int &err) { return local(drv, arg, err); });
}

} // namespace ze

#endif
