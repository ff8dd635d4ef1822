// The start-up object of a shared-library module and its message provider.
#include "vrn/module.h"

#include <cstring>

namespace vrn {

namespace {
Module *gCurrentModule = nullptr;
bool gTextsReleased = false;
} // namespace

Module::Module(const char *prefix, const char *name) : StartUp(prefix, name)
{
    gCurrentModule = this;
}

Module::~Module()
{
    // A newer module stays current when an older one goes.
    if (gCurrentModule == this)
        gCurrentModule = nullptr;
}

FileString Module::GetModuleName() const
{
    return FileString("vrn");
}

bool Module::Init()
{
    // The initialisers ran in StartModule already; each creates its object
    // only once, so this creates nothing new.
    AutoInitBase::InitAll();
    return true;
}

bool Module::Exit()
{
    ShutDown();
    return true;
}

Module *GetCurrentModule()
{
    return gCurrentModule;
}

void StartModule(Module &module)
{
    AutoInitBase::InitAll();
    if (!module.Init())
        module.Exit();
}

void ExitModule()
{
    if (gCurrentModule != nullptr)
        gCurrentModule->Exit();
}

void ReleaseModuleTexts()
{
    gTextsReleased = true;
    ReleaseMessageRegistry();
}

} // namespace vrn

unsigned int VrnLoadStringFromResource(int number, unsigned int size, char *buffer)
{
    if (vrn::gTextsReleased)
        return 0;
    try {
        vrn::StringBase<char> text;
        // Never the search of the loaded modules: it would ask this provider again.
        if (!vrn::LoadMessageText(vrn::StringBase<char>("vrn"), number, false, text))
            return 0;
        const unsigned int length = static_cast<unsigned int>(text.size());
        // Only what fits, NUL included; a caller without a buffer gets the length.
        if (buffer != nullptr && length < size)
            std::memcpy(buffer, text.c_str(), static_cast<size_t>(length) + 1);
        return length;
    } catch (...) {
        // Called from C and from other modules: nothing may leave it.
        return 0;
    }
}
