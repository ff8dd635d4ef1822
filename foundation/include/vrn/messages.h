// The foundation's built-in English message catalogue. Every object file that
// includes this header asks for the catalogue during its static initialisation,
// so a deliverable carries it whichever of its objects run first; only the
// first request registers the blocks.
#ifndef VRN_MESSAGES_H
#define VRN_MESSAGES_H

#include "vrn/registry.h"

namespace vrn {

// Registers the foundation's blocks (library words, files, executables and services,
// network and system, option parsing, executable warnings, language-module words).
void RegisterFoundationMessages(const StringBase<char> &module);
// Registers the device model's blocks (location words 51200 to 51202, device texts);
// the device model's header does this (see vrn/devicemessages.h).
void RegisterDeviceMessages(const StringBase<char> &module);

} // namespace vrn

namespace {
struct VrnFoundationCatalogue {
    VrnFoundationCatalogue() { vrn::RegisterFoundationMessages("vrn"); }
};
const VrnFoundationCatalogue vrnFoundationCatalogue;
} // namespace

#endif
