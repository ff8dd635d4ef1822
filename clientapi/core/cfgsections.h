// The runtime profile's sections, the reading of its values into the value
// table, and the subsystem order (library-internal).
#ifndef ZE_CFGSECTIONS_H
#define ZE_CFGSECTIONS_H

#include <cstddef>
#include <cstdint>

namespace ze {

// The runtime profile; ZE_PROFILE_FILE names another file (a test seam).
constexpr const char *kRuntimeProfilePath = "/etc/drov/SELVANE/SELVANE.INI";
const char *RuntimeProfilePath();
// The runtime profile into the reader's cache, unless it is there already.
void PreloadProfile();

// The section of a section number; null for numbers without one (a read
// then lists the file's sections).
const char *ProfileSectionName(int number);

// Reads a key of the runtime profile into buffer (zeroed first) and records
// it in its row of the value table. A key without a row records nothing and
// sets call error 4, `ZEB_ERR_INVALID_PARAM`, unless the call has an error
// already: an error the call recorded before is kept. The result is the
// reader's.
std::size_t ReadProfileValue(int number, const char *key, char *buffer, std::size_t length);

// Subsystem codes of the order.
constexpr std::uint8_t kSubSysKernel = 1;
constexpr std::uint8_t kSubSysZeLan = 2;
constexpr std::uint8_t kSubSysZeNet = 4;

// Up to three codes followed by 0; read once per process from "SubSystem".
extern std::uint8_t abSubSysOrder[4];
extern bool fZedSubSysProfileRead;
void ReadSubSystemOrder();
bool SubSysOrderNames(std::uint8_t code);

// The position behind word when text, upper-cased character by character,
// begins with it; else null.
const char *MatchUpperPrefix(const char *text, const char *word);
// Past blanks and tabs.
void SkipBlanks(const char **pos);
// Past blanks and tabs, one ',' and the blanks and tabs after it.
void SkipSeparator(const char **pos);

} // namespace ze

#endif
