// vrn: the start-up frame of a shared-library module, its message-text
// provider and its load and unload steps.
#ifndef VRN_MODULE_H
#define VRN_MODULE_H

#include <vrn>

namespace vrn {

// The start-up object of a shared-library module. The library defines one at
// namespace scope, followed by a ModuleRegistration.
class Module : public StartUp {
public:
    // Becomes the current module.
    Module(const char *prefix, const char *name);
    // Clears the current module; the held language module is closed.
    ~Module() override;

    // "vrn"; a derived module may give its own name.
    FileString GetModuleName() const override;
    // Runs every automatic initialiser; true.
    bool Init() override;
    // Runs ShutDown; true.
    bool Exit() override;
};

// The module constructed last, null when there is none.
Module *GetCurrentModule();

// Load time: every automatic initialiser, then the module's Init; its Exit
// when Init gives false.
void StartModule(Module &module);
// Unload time: Exit of the current module, when there is one.
void ExitModule();

// Runs StartModule on construction and ExitModule on destruction; defined
// after the module object, so the module is built first and destroyed last.
class ModuleRegistration {
public:
    explicit ModuleRegistration(Module &module) { StartModule(module); }
    ~ModuleRegistration() { ExitModule(); }
    ModuleRegistration(const ModuleRegistration &) = delete;
    ModuleRegistration &operator=(const ModuleRegistration &) = delete;
};

// The last step of a library's unload: frees its message registry, which
// nothing outside the library can reach once it is gone. The provider answers
// 0 from then on, for hosts that still ask while the process exits.
void ReleaseModuleTexts();

} // namespace vrn

// The module's message-text provider, asked by the message search of other
// loaded objects: 0 when the module has no text for number, else the text's
// length without its NUL; the text and its NUL are copied into buffer only
// when that length is below size.
extern "C" __attribute__((visibility("default"))) unsigned int VrnLoadStringFromResource(
    int number, unsigned int size, char *buffer);

#endif
