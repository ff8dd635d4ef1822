// vrn: start-up frame, exceptions and error locations, path strings, loaded
// modules and the message search.
#ifndef VRN_STARTUP_H
#define VRN_STARTUP_H

#include "vrn/filestring.h"
#include "vrn/exception.h"
#include "vrn/file.h"
#include "vrn/modules.h"
#include "vrn/application.h"
#include "vrn/profiling_impl.h"
#include "vrn/profiling.h"

#endif
