// The vrnmodule shared library: the foundation library with its module
// object, constructed when the library is loaded and released when it is
// unloaded.
#include "vrn/module.h"

#include <dlfcn.h>

#include <vrn/version_stamp.h>

namespace {

// A symbol of this library alone: the exported provider may resolve to
// another object that exports the same name and was loaded first.
void ThisLibrary()
{
}

class VrnModule : public vrn::Module {
public:
    VrnModule() : vrn::Module("VRN", "vrnmodule") {}

    // The language module lies beside the library ("vrn.lDe" for German), not
    // in the working folder of whatever process loads it.
    vrn::FileString GetModuleName() const override
    {
        vrn::FileString name(vrn::Module::GetModuleName());
        Dl_info info;
        if (dladdr(reinterpret_cast<void *>(&ThisLibrary), &info) == 0 || info.dli_fname == nullptr)
            return name;
        vrn::FileString library(info.dli_fname);
        const auto sep = library.find_last_of('/');
        if (sep == vrn::FileString::npos)
            return name;
        vrn::FileString path(library.substr(0, sep + 1));
        path += name;
        return path;
    }

    bool Init() override
    {
        vrn::Module::Init();
        try {
            LoadLanguageModule("vrn");
        } catch (const std::exception &) {
            // No language module for the system language: the built-in texts stay.
        }
        return true;
    }
};

// Constructed before every other static object of the library, so destroyed
// after all of them: no text is looked up once the registry is freed.
struct TextsRelease {
    ~TextsRelease() { vrn::ReleaseModuleTexts(); }
} theTextsRelease __attribute__((init_priority(101)));

// The library carries the program's version-stamp record; the linker keeps
// it although nothing reads it.
__attribute__((used)) volatile unsigned char theVersionStamp[vrn::kVersionStampSize] =
    VRN_VERSION_STAMP;

VrnModule theModule;
vrn::ModuleRegistration theRegistration(theModule);

} // namespace
