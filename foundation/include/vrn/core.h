// The foundation core: strings, initialisers, singletons, critical sections, the
// message registry with the built-in catalogue, system information, the console.
#ifndef VRN_CORE_H
#define VRN_CORE_H

#include "vrn/init.h"
#include "vrn/string.h"
#include "vrn/registry.h"
#include "vrn/messages.h"
#include "vrn/system.h"
#include "vrn/tokenizer.h"
#include "vrn/console.h"

#endif
