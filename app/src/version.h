// The release that this build of the program is.
#ifndef PARVEX_VERSION_H
#define PARVEX_VERSION_H

namespace parvex {
constexpr int kMajor = 6;
constexpr int kMinor = 40;
constexpr int kBuild = 2402;
constexpr int kLevel = 500;
constexpr int kYear = 16; // within the century
constexpr int kMonth = 12;
constexpr int kDay = 22;
constexpr int kFirstYear = 6;
} // namespace parvex

#endif
