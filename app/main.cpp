// Parvex: lists the Tokkel keys of this computer and of the network's key servers.
#include "thisapp.h"

// The one application object, constructed before everything else of the
// program.
ThisApp theApp;

namespace {
struct Resources {
    Resources() { InitResources(); }
    ~Resources() { CleanupResources(); }
    Resources(const Resources &) = delete;
    Resources &operator=(const Resources &) = delete;
} resources;
} // namespace

int main(int argc, char **argv)
{
    return vrn::Main(argc, argv);
}
