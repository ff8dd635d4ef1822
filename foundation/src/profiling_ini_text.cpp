// INI profiles: the text as read (parse, decoding) and as written (build),
// and the orders of topic names and keys.
#include "vrn/profiling_impl.h"
#include "profiling_ini_internal.h"

#include <cctype>
#include <cstring>
#include <set>

namespace vrn {

using namespace ini;

namespace {

// Length of a key without its trailing blanks; a key of blanks only keeps them.
std::size_t SignificantLength(const StringBase<char> &key)
{
    std::size_t n = key.size();
    while (n > 0 && key[n - 1] == ' ')
        --n;
    return n == 0 ? key.size() : n;
}

void AppendUtf8(StringBase<char> &out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 in 2-byte units (a trailing odd byte ignored) as UTF-8. Surrogate pairs
// give one character; a lone surrogate becomes U+FFFD, so one bad unit never
// spoils the rest of the text, or, when strict, makes the conversion fail.
bool Utf16ToUtf8(
    const unsigned char *p, std::size_t n, bool lowFirst, bool strict, StringBase<char> &out)
{
    out.clear();
    out.reserve(n);
    const std::size_t units = n / 2;
    auto unit = [&](std::size_t i) -> uint32_t {
        const unsigned char a = p[2 * i], b = p[2 * i + 1];
        return lowFirst ? (a | (b << 8)) : ((a << 8) | b);
    };
    for (std::size_t i = 0; i < units; ++i) {
        uint32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const uint32_t d = unit(i + 1);
            if (d >= 0xDC00 && d <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (strict)
                return false;
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return true;
}

// The byte order of UTF-16 text and where it starts; false for UTF-8.
bool FindUtf16(const StringBase<char> &bytes, bool &lowFirst, std::size_t &start)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    start = 0;
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        lowFirst = p[0] == 0xFF;
        start = 2;
        return true;
    }
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return false;
    if (n >= 2 && (p[0] == 0) != (p[1] == 0)) {
        lowFirst = p[1] == 0;
        return true;
    }
    return false;
}

// UTF-8 text without its byte order mark, or UTF-16 converted.
bool Decode(StringBase<char> &bytes, StringBase<char> &out, bool strict)
{
    bool lowFirst;
    std::size_t start;
    if (FindUtf16(bytes, lowFirst, start))
        return Utf16ToUtf8(reinterpret_cast<const unsigned char *>(bytes.data()) + start,
            bytes.size() - start, lowFirst, strict, out);
    const bool mark = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    out = std::move(bytes);
    if (mark)
        out.erase(0, 3);
    return true;
}

} // namespace

// ---------------------------------------------------------------- comparisons

int CompareTopicNames(const StringBase<char> &a, const StringBase<char> &b)
{
    // The locale's upper-case table, as toupper reads it, fetched once.
    const int32_t *upper = *__ctype_toupper_loc();
    const unsigned char *pa = reinterpret_cast<const unsigned char *>(a.data());
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(b.data());
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (pa[i] == pb[i])
            continue;
        const int32_t ca = upper[pa[i]], cb = upper[pb[i]];
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Both keys without their trailing blanks: an order that treats "Port" and
// "Port " as one key and stays consistent whatever bytes follow.
bool KeyLess::operator()(const StringBase<char> &a, const StringBase<char> &b) const
{
    const std::size_t na = SignificantLength(a), nb = SignificantLength(b);
    const std::size_t n = na < nb ? na : nb;
    // Keys are short: byte by byte (as memcmp orders them) before a call pays.
    if (n > 32) {
        const int c = std::memcmp(a.data(), b.data(), n);
        if (c != 0)
            return c < 0;
        return na < nb;
    }
    const unsigned char *pa = reinterpret_cast<const unsigned char *>(a.data());
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(b.data());
    for (std::size_t i = 0; i < n; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i];
    return na < nb;
}

StringBase<char> ProfilingIni::DecodeText(const StringBase<char> &bytes)
{
    StringBase<char> copy(bytes), out;
    Decode(copy, out, false);
    return out;
}

bool ProfilingIni::DecodeFileText(StringBase<char> &bytes, StringBase<char> &out)
{
    return Decode(bytes, out, true);
}

void ProfilingIni::Parse()
{
    topics.clear();
    topicOrder.clear();
    topicLines.clear();
    looseLines.clear();
    StringBase<char> text;
    bool read;
    try {
        read = ReadFile(text);
    } catch (...) {
        ParseDone();
        throw;
    }
    if (!read) {
        ParseDone();
        return;
    }

    StringBase<char> name;
    TextList lines;
    // The lines read while no named header is open: lines of no topic unless
    // a named header follows.
    TextList rawLines;
    ValueMap values;
    auto commit = [&]() {
        // A repeated header (in any letter case) keeps its first place and
        // takes the lines of its last block.
        const TopicMap::iterator t = topics.find(name);
        if (t == topics.end()) {
            topicOrder.push_back(name);
            topics.emplace(name, std::move(values));
        } else {
            t->second = std::move(values);
        }
        const std::size_t count = lines.size();
        topicLines[name] = std::move(lines);
        lines.clear();
        // Topics tend to be alike: room for as many lines as the last one had.
        lines.reserve(count);
        rawLines.clear();
        values.clear();
    };

    const char *p = text.data();
    const std::size_t size = text.size();
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t end = pos;
        while (end < size && p[end] != '\n' && p[end] != '\r')
            ++end;
        std::size_t first = pos, last = end;
        pos = end + 1;
        while (first < last && (p[first] == ' ' || p[first] == '\t'))
            ++first;
        while (last > first && (p[last - 1] == ' ' || p[last - 1] == '\t'))
            --last;
        if (first == last)
            continue;
        const char *line = p + first;
        const std::size_t length = last - first;
        if (line[0] == '[') {
            if (!name.empty())
                commit();
            const void *close = std::memchr(line, ']', length);
            name.assign(line + 1, close ? static_cast<const char *>(close) - line - 1 : length - 1);
            continue;
        }
        const void *at = std::memchr(line, '=', length);
        std::size_t eq = at ? static_cast<const char *>(at) - line : length;
        if (std::memchr(line, '"', eq))
            eq = length;
        StringBase<char> key(line, eq);
        StringBase<char> value(line + eq, length - eq);
        if (name.empty())
            rawLines.emplace_back(line, length);
        lines.push_back(key);
        // A later line of the same key (by KeyLess) replaces the value only.
        const auto slot = values.try_emplace(std::move(key), std::move(value));
        if (!slot.second)
            slot.first->second = std::move(value);
    }
    if (!name.empty() && !lines.empty())
        commit();
    else
        looseLines = std::move(rawLines);
    modified = false;
    ParseDone();
}

void ProfilingIni::ParseDone()
{
    ReattachViews();
    // The current topic may have come or gone with the new text.
    FindCurrentTopic();
}

void ProfilingIni::BuildText(StringBase<char> &out) const
{
    std::set<StringBase<char>, TopicNameLess> written;
    for (const StringBase<char> &name : topicOrder) {
        if (name.empty() || !written.insert(name).second)
            continue;
        out += '[';
        out += name;
        out += ']';
        out += NewLine();
        const LineMap::const_iterator l = topicLines.find(name);
        const TopicMap::const_iterator t = topics.find(name);
        if (l != topicLines.end()) {
            // An empty line key is a deleted line, unless the topic holds a value
            // under the empty key (lines that begin with "=").
            const bool emptyKey = t != topics.end() && t->second.count(StringBase<char>()) != 0;
            for (const StringBase<char> &key : l->second) {
                if (key.empty() && !emptyKey)
                    continue;
                out += key;
                if (t != topics.end()) {
                    const ValueMap::const_iterator v = t->second.find(key);
                    if (v != t->second.end())
                        out += v->second;
                }
                out += NewLine();
            }
        }
        out += NewLine();
    }
    // Lines of no topic go behind an empty header, where reading finds them
    // again as lines of no topic.
    if (!looseLines.empty()) {
        out += "[]";
        out += NewLine();
        for (const StringBase<char> &line : looseLines) {
            out += line;
            out += NewLine();
        }
        out += NewLine();
    }
}

} // namespace vrn
