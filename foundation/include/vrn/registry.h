// The message registry: message numbers to texts, registration and lookup.
#ifndef VRN_REGISTRY_H
#define VRN_REGISTRY_H

#include <cstddef>
#include <map>

#include "vrn/string.h"

namespace vrn {

// One built-in message.
struct MessageRecord {
    // A null text becomes the empty text.
    MessageRecord(int number, const char *text);

    int number;
    StringBase<char> text;
};

// The process's ordered map from index text (the decimal text of the number read as
// unsigned 32 bits) to message text. Created empty on first use and kept until
// ReleaseMessageRegistry, so a lookup during static initialisation or destruction
// is safe. A reference from Get() is valid until that release.
class MessageRegistry : public std::map<StringBase<char>, StringBase<char>> {
public:
    static MessageRegistry &Get();
    // "1001" for 1001, "4294967295" for -1.
    static StringBase<char> IndexText(int number);
};

// Frees the registry with its texts (for a library's unload). Afterwards the
// registry is empty: the next use creates it afresh, and nothing registered
// before is found.
void ReleaseMessageRegistry();

// The texts a language module hands over: index text to message text.
typedef std::map<StringBase<char>, StringBase<char>> MessageMap;

// The entry a language module exports: its texts, owned by the module and
// valid while it is loaded.
typedef MessageMap *(*MessageMapEntry)();

// Enters every text in map order, replacing a text the registry already has
// (unlike RegisterMessage, which keeps the first). Always true.
bool MergeMessages(const MessageMap &texts);

// Adds the record; false (and the text dropped) when the number is already known.
// The module name is not used: a deliverable has one registry.
bool RegisterMessage(const StringBase<char> &module, const MessageRecord &record);

// The text of a number. Known: out becomes the text, true. Unknown and no search:
// false, out unchanged. Unknown with the search: the result of the search of the
// loaded modules (false with out emptied when none knows it).
bool LoadMessageText(
    const StringBase<char> &module, int number, bool searchModules, StringBase<char> &out);

// The search of the loaded modules that LoadMessageText runs on a miss: true with
// the text in out when some module knows the number. Installed by the loaded-module
// side; without one, no module is asked.
typedef bool (*MessageSearch)(int number, StringBase<char> &out);
void SetMessageSearch(MessageSearch search);
MessageSearch GetMessageSearch();

// A row of a built-in catalogue block, constant-initialised so that a block can
// register before any dynamic initialisation has run.
struct MessageRow {
    int number;
    const char *text;
};

// A static registration block: its constructor registers its rows in order.
class MessageTable {
public:
    MessageTable(const StringBase<char> &module, const MessageRow *rows, std::size_t count);
    template<std::size_t N>
    MessageTable(const StringBase<char> &module, const MessageRow (&rows)[N])
        : MessageTable(module, rows, N)
    {
    }
};

} // namespace vrn

#endif
