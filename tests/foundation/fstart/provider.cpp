// A loaded module's message-text provider, built twice (FSTART_PROVIDER 1
// and 2) so that tests can check the search order and the buffer rules.
#include <cstring>
#include <string>

namespace {

unsigned int gSizes[8];
unsigned int gCalls;

unsigned int Answer(const std::string &text, unsigned int size, char *buffer)
{
    if (text.size() < size)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<unsigned int>(text.size());
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) unsigned int VrnLoadStringFromResource(
    int number, unsigned int size, char *buffer)
{
    if (gCalls < 8)
        gSizes[gCalls] = size;
    ++gCalls;
    switch (number) {
    case 70255:
        return Answer(std::string(255, 'a'), size, buffer);
    case 70256:
        return Answer(std::string(256, 'b'), size, buffer);
    case 70300:
        return Answer(std::string(299, 'c') + "!", size, buffer);
    case 70001:
        return Answer(FSTART_PROVIDER == 1 ? "first" : "second", size, buffer);
    // Only the second provider has a text; the first has an empty one.
    case 70002:
        return FSTART_PROVIDER == 1 ? 0 : Answer("from second", size, buffer);
    // The first claims a text but writes nothing.
    case 70003:
        return FSTART_PROVIDER == 1 ? 10 : Answer("honest", size, buffer);
    // The first's text grows between the two calls.
    case 70004:
        if (FSTART_PROVIDER == 1)
            return size == 256 ? 300 : 400;
        return Answer("steady", size, buffer);
    // The first reports 4294967295.
    case 70005:
        return FSTART_PROVIDER == 1 ? 0xFFFFFFFFu : Answer("sane", size, buffer);
    default:
        return 0;
    }
}

// What the last search asked: the number of calls and their sizes.
__attribute__((visibility("default"))) unsigned int FstartProviderCalls(unsigned int *sizes)
{
    std::memcpy(sizes, gSizes, sizeof gSizes);
    unsigned int calls = gCalls;
    gCalls = 0;
    std::memset(gSizes, 0, sizeof gSizes);
    return calls;
}
}
