// A language module for the tests: its GetStrings hands over the texts of one
// language, selected by FMOD_LANGUAGE when it is built.
#include <vrn/registry.h>

#define FMOD_EXPORT extern "C" __attribute__((visibility("default")))

#if FMOD_LANGUAGE == 1
// German: a catalogue text translated, two texts the catalogue lacks.
FMOD_EXPORT vrn::MessageMap *GetStrings()
{
    static vrn::MessageMap texts = {
        {"1131", "Sprachmodul mit ungueltiger Versionsinformation"},
        {"60001", "Zehn Bytes"},
        {"60002", "nur deutsch"},
    };
    return &texts;
}
#elif FMOD_LANGUAGE == 2
// French.
FMOD_EXPORT vrn::MessageMap *GetStrings()
{
    static vrn::MessageMap texts = {
        {"1131", "module de langue avec une version invalide"},
        {"60002", "seulement francais"},
    };
    return &texts;
}
#elif FMOD_LANGUAGE == 3
// A module that hands over no map.
FMOD_EXPORT vrn::MessageMap *GetStrings()
{
    return nullptr;
}
#else
// A module without the entry.
FMOD_EXPORT int NotGetStrings()
{
    return 0;
}
#endif
