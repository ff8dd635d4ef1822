// The cases that run alike in the 64-bit and the 32-bit build, one for each
// start of this program: zecases NAME.
#include "owner_cases.h"
#include "zerec/hotplug_cases.h"

int main(int argc, char **argv)
{
    return kit::Main(
        argc, argv, {kit::TableOf(owner_cases::kCases), kit::TableOf(hotplug_cases::kCases)});
}
