// Date and time, version text.
#ifndef VRN_DATETIME_H
#define VRN_DATETIME_H

#include "vrn/date_time.h"
#include "vrn/version_info.h"

#endif
