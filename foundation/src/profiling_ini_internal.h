// Pieces the INI profile sources share: tokens, stored values, number lists.
#ifndef VRN_PROFILING_INI_INTERNAL_H
#define VRN_PROFILING_INI_INTERNAL_H

#include "vrn/profiling_impl.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace vrn {
namespace ini {

constexpr char DefaultTopic[] = "General";

// Splits at any delimiter the way the tokenizer does: each delimiter ends a token,
// two in a row give an empty token, one at the very end gives none after it.
inline TextList SplitTokens(const StringBase<char> &text, const char *delimiters, std::size_t count)
{
    TextList tokens;
    const std::string set(delimiters, count);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t at = text.find_first_of(set, pos);
        if (at == std::string::npos) {
            tokens.push_back(text.substr(pos));
            break;
        }
        tokens.push_back(text.substr(pos, at - pos));
        pos = at + 1;
    }
    return tokens;
}

// The rest of a stored value behind its "=" and the blanks after it.
inline bool ValueText(const StringBase<char> &stored, StringBase<char> &out)
{
    std::size_t i = 1;
    while (i < stored.size() && stored[i] == ' ')
        ++i;
    if (i >= stored.size())
        return false;
    out.assign(stored, i, std::string::npos);
    return true;
}

template<class N> StringBase<char> JoinNumbers(const std::vector<N> &list)
{
    StringBase<char> text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i)
            text += ',';
        text += list[i];
    }
    return text;
}

template<class N, class Convert>
void SplitNumbers(const StringBase<char> &text, std::vector<N> &out, Convert convert)
{
    out.clear();
    if (text.empty())
        return;
    for (const StringBase<char> &item : SplitTokens(text, ",;", 2)) {
        if (item.empty())
            break;
        out.push_back(convert(item.c_str()));
    }
}

inline int64_t ToInt(const char *text)
{
    return std::strtoll(text, nullptr, 10);
}
inline uint64_t ToUInt(const char *text)
{
    return std::strtoull(text, nullptr, 10);
}

// Removes every line of the key (by KeyLess) from a topic's line keys.
inline void EraseLines(TextList &lines, const StringBase<char> &key)
{
    KeyLess less;
    for (TextList::iterator i = lines.begin(); i != lines.end();) {
        if (!less(*i, key) && !less(key, *i))
            i = lines.erase(i);
        else
            ++i;
    }
}

} // namespace ini
} // namespace vrn

#endif
