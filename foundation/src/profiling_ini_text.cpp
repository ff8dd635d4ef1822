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
// spoils the rest of the text.
StringBase<char> Utf16ToUtf8(const unsigned char *p, std::size_t n, bool lowFirst)
{
    StringBase<char> out;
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
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- comparisons

int CompareTopicNames(const StringBase<char> &a, const StringBase<char> &b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::toupper(static_cast<unsigned char>(a[i]));
        const int cb = std::toupper(static_cast<unsigned char>(b[i]));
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
    const int c = std::memcmp(a.data(), b.data(), na < nb ? na : nb);
    if (c != 0)
        return c < 0;
    return na < nb;
}

StringBase<char> ProfilingIni::DecodeText(const StringBase<char> &bytes)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return bytes.substr(3);
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        return Utf16ToUtf8(p + 2, n - 2, true);
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        return Utf16ToUtf8(p + 2, n - 2, false);
    if (n < 2)
        return bytes;
    if (p[0] != 0 && p[1] == 0)
        return Utf16ToUtf8(p, n, true);
    if (p[0] == 0 && p[1] != 0)
        return Utf16ToUtf8(p, n, false);
    return bytes;
}

void ProfilingIni::Parse()
{
    topics.clear();
    topicOrder.clear();
    topicLines.clear();
    looseLines.clear();
    StringBase<char> text;
    if (!ReadFile(text)) {
        ReattachViews();
        return;
    }

    StringBase<char> name;
    TextList lines;
    TextList rawLines;
    ValueMap values;
    auto commit = [&]() {
        // A repeated header (in any letter case) keeps its first place.
        if (!topics.count(name))
            topicOrder.push_back(name);
        topicLines[name] = lines;
        topics[name] = values;
        lines.clear();
        rawLines.clear();
        values.clear();
    };

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\n\r", pos);
        if (end == std::string::npos)
            end = text.size();
        std::size_t first = pos, last = end;
        pos = end + 1;
        while (first < last && (text[first] == ' ' || text[first] == '\t'))
            ++first;
        while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t'))
            --last;
        if (first == last)
            continue;
        const StringBase<char> line(text, first, last - first);
        if (line[0] == '[') {
            if (!name.empty())
                commit();
            const std::size_t close = line.find(']');
            name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            continue;
        }
        std::size_t eq = line.find('=');
        const std::size_t quote = line.find('"');
        if (quote < eq)
            eq = std::string::npos;
        const StringBase<char> key = line.substr(0, eq);
        values[key] =
            eq == std::string::npos ? StringBase<char>() : StringBase<char>(line.substr(eq));
        lines.push_back(key);
        rawLines.push_back(line);
    }
    if (!name.empty() && !lines.empty())
        commit();
    else
        looseLines = rawLines;
    modified = false;
    ReattachViews();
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
