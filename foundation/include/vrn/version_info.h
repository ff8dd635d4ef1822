// vrn::VersionInfo: the display texts of a release (version, date, build,
// rights line).
#ifndef VRN_VERSION_INFO_H
#define VRN_VERSION_INFO_H

#include "vrn/core.h"

namespace vrn {

class VersionInfo {
public:
    // Whose rights the rights line names.
    static constexpr const char *RightsHolder = "Selvane";

    // Month and day are taken as signed 16-bit values; a month below 1 means
    // "no date".
    VersionInfo(
        int major, int minor, int build, int level, int year, int month, int day, int firstYear);
    ~VersionInfo();

    // Fills version and versionBuild.
    void SetVersion(int major, int minor, int build, int level);

    StringBase<char> version;          // 6.40, 6.40a
    StringBase<char> versionDate;      // Version 6.40 of Dec/22/2016
    StringBase<char> versionBuild;     // 6.40 (Build2402)
    StringBase<char> versionDateBuild; // Version 6.40 of Dec/22/2016 (Build 2402)
    StringBase<char> rights;           // the years and the rights holder
};

} // namespace vrn

#endif
