// The version-stamp record that each deliverable of the product line carries
// in its initialised data: a marker byte, the magic "drovKA", the build date
// and the version numbers, multi-byte values little-endian. Nothing reads it;
// a program marks its first byte at start-up.
#ifndef VRN_VERSION_STAMP_H
#define VRN_VERSION_STAMP_H

#include <cstddef>

namespace vrn {

// The release that this build of the product line is; the about dialog
// shows it and every version-stamp record carries it.
struct Release {
    int major;
    int minor;
    int build;
    int level;
    int year; // within the century
    int month;
    int day;
    int firstYear;
};
constexpr Release kRelease = {6, 40, 2402, 500, 16, 12, 22, 6};

constexpr std::size_t kVersionStampSize = 28;

} // namespace vrn

// The 28 bytes of the record, for the initialiser of a byte array; bytes 21
// and 22 tell a 32-bit build from a 64-bit one.
#define VRN_LE16(v) ((v)&0xFF), (((v) >> 8) & 0xFF)
#define VRN_VERSION_STAMP                                                                          \
    {                                                                                              \
        0xF0, 'd', 'r', 'o', 'v', 'K', 'A', 0x0F, vrn::kRelease.year, vrn::kRelease.month,         \
            vrn::kRelease.day, 0, VRN_LE16(vrn::kRelease.major), VRN_LE16(vrn::kRelease.minor),    \
            VRN_LE16(vrn::kRelease.build), VRN_LE16(vrn::kRelease.level), 0x4C,                    \
            sizeof(void *) == 8 ? 2 : 1, sizeof(void *) * 8, 1, VRN_LE16(12), VRN_LE16(0)          \
    }

#endif
