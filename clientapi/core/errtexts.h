// Error texts of the runtime's codes in eight languages (library-internal).
#ifndef ZE_ERRTEXTS_H
#define ZE_ERRTEXTS_H

#include <cstddef>

namespace ze {

// Tables in the order the language choice names them: 1 English (default),
// 2 Portuguese, 3 Chinese, 4 German, 5 Spanish, 6 French, 7 Hungarian,
// 8 Italian, 9 English for any other language.
constexpr int kErrorTableCount = 9;
// One slot for every code from 0 to kLastErrorCode and a null slot after it.
constexpr unsigned kLastErrorCode = 129;
constexpr std::size_t kErrorTableSlots = kLastErrorCode + 2;

// The slots of table 1 to 9; null for any other number.
const char *const *ErrorTextTable(int table);

// The text of a code in a table; null for codes above kLastErrorCode.
const char *ErrorText(int table, unsigned code);

// The table that the profile's ZELANG value and LANG choose. Either may be
// null (absent).
int ChooseErrorTable(const char *zelang, const char *lang);

// The filler word of a table ("Error", "Fehler", ...); null when no table.
const char *ErrorFillerWord(int table);

} // namespace ze

#endif
