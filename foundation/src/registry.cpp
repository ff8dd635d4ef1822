// The message registry and its lookup.
#include "vrn/registry.h"

#include <cstdint>

namespace vrn {

namespace {
MessageSearch messageSearch = nullptr;
} // namespace

MessageRecord::MessageRecord(int n, const char *t) : number(n), text(t ? t : "")
{
}

namespace {
// Constant-initialised, so that catalogue blocks of any object file can
// register before main; freed only by ReleaseMessageRegistry.
MessageRegistry *theRegistry = nullptr;
} // namespace

MessageRegistry &MessageRegistry::Get()
{
    if (theRegistry == nullptr)
        theRegistry = new MessageRegistry;
    return *theRegistry;
}

void ReleaseMessageRegistry()
{
    delete theRegistry;
    theRegistry = nullptr;
}

StringBase<char> MessageRegistry::IndexText(int number)
{
    StringBase<char> index;
    index += static_cast<unsigned>(static_cast<std::uint32_t>(number));
    return index;
}

bool RegisterMessage(const StringBase<char> &, const MessageRecord &record)
{
    return MessageRegistry::Get()
        .emplace(MessageRegistry::IndexText(record.number), record.text)
        .second;
}

bool LoadMessageText(
    const StringBase<char> &, int number, bool searchModules, StringBase<char> &out)
{
    MessageRegistry &registry = MessageRegistry::Get();
    const auto found = registry.find(MessageRegistry::IndexText(number));
    if (found != registry.end()) {
        out = found->second;
        return true;
    }
    if (!searchModules)
        return false;
    StringBase<char> text;
    if (messageSearch && messageSearch(number, text)) {
        out = text;
        return true;
    }
    out.clear();
    return false;
}

void SetMessageSearch(MessageSearch search)
{
    messageSearch = search;
}

bool MergeMessages(const MessageMap &texts)
{
    MessageRegistry &registry = MessageRegistry::Get();
    // Copies: the registry keeps the texts after the language module is closed.
    for (const auto &entry : texts)
        registry[entry.first] = entry.second;
    return true;
}

MessageSearch GetMessageSearch()
{
    return messageSearch;
}

MessageTable::MessageTable(
    const StringBase<char> &module, const MessageRow *rows, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        RegisterMessage(module, MessageRecord(rows[i].number, rows[i].text));
}

} // namespace vrn
