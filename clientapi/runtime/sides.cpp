// The port driver side and the network side this library talks to, chosen
// once: the simulation driven by the world file. A build with a real driver
// or a real network client puts its own here; nothing else names them.
#include "sides.h"

#include "netside.h"
#include "portdriver.h"
#include "simnet.h"
#include "simports.h"
#include "simstate.h"

namespace ze {

PortDriver &LocalPorts()
{
    return zesim::LocalPorts();
}

void PrepareSides()
{
    zesim::Refresh();
}

void SidesCallEnded()
{
    zesim::CallEnded();
}

void SidesBeforeFork()
{
    zesim::BeforeFork();
}

void SidesAfterFork(bool inChild)
{
    zesim::AfterFork(inChild);
}

NetSide &Network()
{
    static NetSide &chosen = zesim::Network();
    return chosen;
}

} // namespace ze
