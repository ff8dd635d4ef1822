// INI profiles: the text model, parsing and writing, loading and saving, values.
#include "vrn/profiling_impl.h"

#include "vrn/exception.h"
#include "vrn/file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vrn {

const StringBase<char> SubTopicSeparator("\\");

namespace {

const char kDefaultTopic[] = "General";
const char kProfileRoot[] = "/etc/drov/";

// Splits at any delimiter the way the tokenizer does: each delimiter ends a token,
// two in a row give an empty token, one at the very end gives none after it.
TextList SplitTokens(const StringBase<char> &text, const char *delimiters, std::size_t count)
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

// Length of a key without its trailing blanks; a key of blanks only keeps them.
std::size_t SignificantLength(const StringBase<char> &key)
{
    std::size_t n = key.size();
    while (n > 0 && key[n - 1] == ' ')
        --n;
    return n == 0 ? key.size() : n;
}

// The rest of a stored value behind its "=" and the blanks after it.
bool ValueText(const StringBase<char> &stored, StringBase<char> &out)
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

int64_t ToInt(const char *text)
{
    return std::strtoll(text, nullptr, 10);
}
uint64_t ToUInt(const char *text)
{
    return std::strtoull(text, nullptr, 10);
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

// Removes every line of the key (by KeyLess) from a topic's line keys.
void EraseLines(TextList &lines, const StringBase<char> &key)
{
    KeyLess less;
    for (TextList::iterator i = lines.begin(); i != lines.end();) {
        if (!less(*i, key) && !less(key, *i))
            i = lines.erase(i);
        else
            ++i;
    }
}

FileException MakeFileException(int number, const FileString &file, int error)
{
    FileException e(number);
    e.fileName = file;
    e.systemError = error;
    return e;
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

// ---------------------------------------------------------------- codec, views

ValueCodec::~ValueCodec()
{
}

Topic::Topic(ValueCodec *valueCodec) : codec(valueCodec)
{
}

Topic::~Topic()
{
}

void Topic::ReadNumberedList(const StringBase<char> &baseKey, TextList &out)
{
    out.clear();
    for (uint32_t i = 1; i != 0xFFFFFFFFu; ++i) {
        StringBase<char> key(baseKey);
        key += i;
        if (!ValueExists(key))
            break;
        StringBase<char> text;
        Read(key, text);
        out.push_back(text);
    }
}

void Topic::ReadWithDefault(const StringBase<char> &key, StringBase<char> &value)
{
    if (ValueExists(key))
        Read(key, value);
    else
        Write(key, value);
}

void Topic::ReadSecure(const StringBase<char> &key, StringBase<char> &out)
{
    Read(key + "Secure", out);
    if (codec)
        codec->Decode(key, out);
}

void Topic::WriteSecure(const StringBase<char> &key, const StringBase<char> &value)
{
    if (!codec)
        throw Exception(2000, "Secure value %1 cannot be stored without a codec", key);
    StringBase<char> copy(value);
    while (copy.size() < 8)
        copy += '\0';
    codec->Encode(key, copy);
    Write(key + "Secure", copy);
}

void Topic::ReadSecureWithDefault(const StringBase<char> &key, StringBase<char> &value)
{
    if (ValueExists(key + "Secure"))
        ReadSecure(key, value);
    else
        WriteSecure(key, value);
}

// ---------------------------------------------------------------- ProfilingImpl

ProfilingImpl::ProfilingImpl()
    : versionKey("CurrentVersion"), vendorKey("DROV-WERKE"), codec(nullptr)
{
}

ProfilingImpl::~ProfilingImpl()
{
    for (Topic *view : views)
        delete view;
}

ProfilingImpl *ProfilingImpl::Create(int mode)
{
    switch (mode) {
    case 0:
    case 5:
        return new ProfilingIni;
    case 3: {
        ProfilingIni *ini = new ProfilingIni;
        ini->EnablePathBuilding();
        return ini;
    }
    case 4:
        return new ProfilingIniMemBuff;
    default:
        throw Exception(1000, "Invalid profiling mode!");
    }
}

void ProfilingImpl::ReadValues(StringBase<char> &out)
{
    ReadValues(out, '\n');
}

void ProfilingImpl::ReadIntList(const StringBase<char> &key, IntList &out)
{
    out.clear();
    for (uint64_t i = 1;; ++i) {
        StringBase<char> item(key);
        item += static_cast<unsigned long long>(i);
        if (!ValueExists(item))
            break;
        out.push_back(ReadInt(item));
    }
}

void ProfilingImpl::ReadUIntList(const StringBase<char> &key, UIntList &out)
{
    out.clear();
    for (uint64_t i = 1;; ++i) {
        StringBase<char> item(key);
        item += static_cast<unsigned long long>(i);
        if (!ValueExists(item))
            break;
        out.push_back(ReadUInt(item));
    }
}

namespace {

// Numbered keys key1, key2, ... for the list, then the stale ones behind it removed.
template<class List, class WriteOne>
void WriteNumbered(
    ProfilingImpl &profile, const StringBase<char> &key, const List &list, WriteOne writeOne)
{
    uint64_t i = 0;
    for (; i < list.size(); ++i) {
        StringBase<char> item(key);
        item += static_cast<unsigned long long>(i + 1);
        writeOne(item, list[i]);
    }
    for (uint64_t n = i + 1;; ++n) {
        StringBase<char> item(key);
        item += static_cast<unsigned long long>(n);
        if (!profile.ValueExists(item))
            break;
        profile.DeleteValue(item);
    }
}

} // namespace

void ProfilingImpl::WriteIntList(const StringBase<char> &key, const IntList &list)
{
    WriteNumbered(*this, key, list,
        [this](const StringBase<char> &k, int64_t v) { WriteInt(k, static_cast<int32_t>(v)); });
}

void ProfilingImpl::WriteUIntList(const StringBase<char> &key, const UIntList &list)
{
    // The 64-bit writer, so that ReadUIntList gives back what was written.
    WriteNumbered(
        *this, key, list, [this](const StringBase<char> &k, uint64_t v) { WriteULong(k, v); });
}

void ProfilingImpl::SetBinary(const StringBase<char> &key, const void *bytes, std::size_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    StringBase<char> text;
    text.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += digits[p[i] >> 4];
        text += digits[p[i] & 0x0F];
    }
    WriteString(key, text);
}

void ProfilingImpl::GetBinary(
    const StringBase<char> &key, void *buffer, std::size_t size, std::size_t *count)
{
    StringBase<char> text;
    ReadString(key, text);
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    unsigned char *out = static_cast<unsigned char *>(buffer);
    std::size_t stored = 0;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    for (std::size_t i = 0; i < text.size() && stored < size; i += 2) {
        const char high = text[i];
        const char low = i + 1 < text.size() ? text[i + 1] : '\0';
        if (!std::isxdigit(static_cast<unsigned char>(high)) ||
            !std::isxdigit(static_cast<unsigned char>(low)))
            throw Exception(1142, key, text);
        out[stored++] = static_cast<unsigned char>(nibble(high) << 4 | nibble(low));
    }
    if (count)
        *count = text.size() / 2;
}

void ProfilingImpl::ListTopics(TextList &out)
{
    ListSubTopics(out);
}

void ProfilingImpl::Load(const FileString &file)
{
    path = FileString::GetNormalized(file);
}

void ProfilingImpl::SetVersion(int major, int minor)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d", major, minor);
    versionKey = text;
    defaultVersion = text;
}

// ---------------------------------------------------------------- ProfilingIni

ProfilingIni::ProfilingIni()
    : pathBuilding(false), modified(false), topicExists(false), fileUnread(false), unreadError(0)
{
}

ProfilingIni::~ProfilingIni()
{
}

void ProfilingIni::SelectDefaultTopic()
{
    if (currentTopic.empty())
        SetTopic(kDefaultTopic);
}

void ProfilingIni::AppendTopicName(const StringBase<char> &name)
{
    for (const StringBase<char> &n : topicOrder)
        if (CompareTopicNames(n, name) == 0)
            return;
    topicOrder.push_back(name);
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

bool ProfilingIni::Save()
{
    if (!modified)
        return true;
    modified = false;
    StringBase<char> text;
    BuildText(text);
    try {
        WriteFile(text);
    } catch (...) {
        // Nothing was written: the changes are still to be saved.
        modified = true;
        throw;
    }
    return true;
}

bool ProfilingIni::ReadFile(StringBase<char> &out)
{
    out.clear();
    fileUnread = false;
    unreadError = 0;
    try {
        File file(path);
        if (path.IsFile())
            file.Open(FileFlagRead);
        else
            file.Create(FileFlagRead | FileFlagWrite);
        const unsigned long size = file.GetSize();
        if (size == 0) {
            file.Close();
            return false;
        }
        if (size > MaxFileSize) {
            file.Close();
            fileUnread = true;
            unreadError = EFBIG;
            return false;
        }
        StringBase<char> bytes;
        bytes.resize(size);
        file.Read(&bytes[0], size, true);
        file.Close();
        out = DecodeText(bytes);
        return true;
    } catch (const FileException &e) {
        unreadError = static_cast<int>(e.systemError);
    } catch (const Exception &) {
    }
    // Something that exists but could not be read must not be replaced later.
    struct stat st;
    if (!path.empty() && ::stat(path.c_str(), &st) == 0 &&
        !(S_ISREG(st.st_mode) && st.st_size == 0))
        fileUnread = true;
    return false;
}

bool ProfilingIni::WriteFile(const StringBase<char> &text)
{
    if (!path.empty()) {
        if (fileUnread)
            throw MakeFileException(1009, path, unreadError);
        ReplaceFile(path, text);
        return true;
    }
    if (!topics.empty())
        throw FileException(1016);
    return true;
}

void ProfilingIni::ReplaceFile(const FileString &target, const StringBase<char> &text)
{
    FileString dest(target);
    // A symbolic link stays; the file it names is replaced.
    struct stat st;
    if (::lstat(dest.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(dest.c_str(), resolved))
            dest = resolved;
    }
    const bool exists = ::stat(dest.c_str(), &st) == 0;
    auto writeInPlace = [&]() {
        File file(dest);
        file.Open(FileFlagWrite | FileFlagTruncate);
        if (!text.empty())
            file.Write(text.data(), text.size());
        file.Discard();
    };
    if (exists && !S_ISREG(st.st_mode)) {
        // A device is written in place.
        writeInPlace();
        return;
    }

    // The new text goes into a file of its own beside the profile and replaces it
    // only when it is complete: a failure never leaves a half-written profile.
    StringBase<char> temporary(dest);
    temporary += ".XXXXXX";
    const int fd = ::mkstemp(&temporary[0]);
    if (fd < 0) {
        const int error = errno;
        // A profile that may be written in a folder that may not: in place, as
        // it always could be.
        if (exists && (error == EACCES || error == EPERM) && ::access(dest.c_str(), W_OK) == 0) {
            writeInPlace();
            return;
        }
        throw MakeFileException(1006, dest, error);
    }
    // The new file gets the old one's rights and owner, a new profile those of a
    // file created as usual.
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0 ||
        (exists && ::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0)) {
        // Saved all the same, with the private rights mkstemp gave.
    }
    ::close(fd);
    try {
        File file(temporary);
        file.Open(FileFlagWrite | FileFlagTruncate);
        if (!text.empty())
            file.Write(text.data(), text.size());
        file.Flush();
        file.Discard();
        // A flush that failed quietly must not pass for a complete profile.
        struct stat written;
        if (::stat(temporary.c_str(), &written) != 0 ||
            static_cast<std::size_t>(written.st_size) != text.size())
            throw MakeFileException(1010, temporary, errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    if (::rename(temporary.c_str(), dest.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw MakeFileException(1007, dest, error);
    }
    // The rename itself reaches the disk with the folder.
    FileString folder(dest);
    const std::size_t slash = folder.find_last_of('/');
    folder.erase(slash == std::string::npos || slash == 0 ? 1 : slash);
    const int dir =
        ::open(slash == std::string::npos ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void ProfilingIni::Load(const FileString &file)
{
    path = file;
    path.Normalize();
    Parse();
}

void ProfilingIni::SetProductFolder(const StringBase<char> &product)
{
    if (!pathBuilding)
        return;
    // Tests point the root elsewhere; the system's root is the default.
    const char *root = std::getenv("VRN_PROFILE_ROOT");
    path = root && *root ? root : kProfileRoot;
    path += product;
}

void ProfilingIni::SetProfileName(const StringBase<char> &name)
{
    if (!pathBuilding)
        return;
    FileString file(path);
    file.Append(name);
    file += ".ini";
    Load(file);
}

void ProfilingIni::SetScope(int)
{
}

bool ProfilingIni::LoadFromMemory(const void *bytes, std::size_t count)
{
    StringBase<char> raw;
    raw.Assign(static_cast<const char *>(bytes), count);
    WriteValues(DecodeText(raw), '\0');
    return false;
}

void ProfilingIni::GetText(StringBase<char> &out)
{
    out.clear();
    BuildText(out);
}

// ---------------------------------------------------------------- values

void ProfilingIni::CheckLine(
    const StringBase<char> &key, const StringBase<char> &value, bool comment)
{
    bool bad = key.empty() ||
        key.find_first_of(StringBase<char>("\r\n\0", 3)) != std::string::npos ||
        value.find_first_of(StringBase<char>("\r\n\0", 3)) != std::string::npos || key[0] == ' ' ||
        key[0] == '\t' || key[0] == '[';
    if (!bad && !comment)
        bad = key.find_first_of("=\"") != std::string::npos;
    if (bad)
        throw Exception(1146, key);
}

void ProfilingIni::ReadString(const StringBase<char> &key, StringBase<char> &out)
{
    SelectDefaultTopic();
    StringBase<char> text;
    if (topicExists) {
        const TopicMap::const_iterator t = topics.find(currentTopic);
        if (t != topics.end()) {
            const ValueMap::const_iterator v = t->second.find(key);
            if (v != t->second.end())
                ValueText(v->second, text);
        }
    }
    out = text;
}

void ProfilingIni::SetValue(const StringBase<char> &key, const StringBase<char> &value, bool raw)
{
    const bool comment = raw || (!key.empty() && key[0] == ';');
    CheckLine(key, value, comment);
    SelectDefaultTopic();
    // Also when the flag is stale after a Load: a topic missing from the order
    // would never be written.
    if (!topics.count(currentTopic))
        AppendTopicName(currentTopic);
    topicExists = true;
    modified = true;
    if (!ValueExists(key))
        topicLines[currentTopic].push_back(key);
    ValueMap &values = topics[currentTopic];
    if (comment)
        values[key] = value;
    else
        values[key] = "=" + value;
}

void ProfilingIni::WriteString(const StringBase<char> &key, const StringBase<char> &value)
{
    SetValue(key, value, false);
}

bool ProfilingIni::ValueExists(const StringBase<char> &key)
{
    SelectDefaultTopic();
    const TopicMap::const_iterator t = topics.find(currentTopic);
    return t != topics.end() && t->second.count(key) != 0;
}

std::size_t ProfilingIni::DeleteValue(const StringBase<char> &key)
{
    if (!ValueExists(key))
        return 0;
    // Every line of the key goes: a line left without its value would read back
    // as the key with an empty value.
    const LineMap::iterator l = topicLines.find(currentTopic);
    if (l != topicLines.end())
        EraseLines(l->second, key);
    const std::size_t erased = topics[currentTopic].erase(key);
    modified = true;
    return erased;
}

void ProfilingIni::ReadValues(StringBase<char> &out, char separator)
{
    SelectDefaultTopic();
    out.clear();
    if (!topicExists)
        return;
    const LineMap::const_iterator l = topicLines.find(currentTopic);
    const TopicMap::const_iterator t = topics.find(currentTopic);
    if (l == topicLines.end())
        return;
    for (const StringBase<char> &key : l->second) {
        if (key.empty() || key[0] == ';')
            continue;
        out += key;
        if (t != topics.end()) {
            const ValueMap::const_iterator v = t->second.find(key);
            if (v != t->second.end())
                out += v->second;
        }
        out += separator;
    }
    if (!out.empty())
        out += separator;
}

void ProfilingIni::ReadValueList(TextList &out)
{
    out.clear();
    SelectDefaultTopic();
    if (!topicExists)
        return;
    const LineMap::const_iterator l = topicLines.find(currentTopic);
    const TopicMap::const_iterator t = topics.find(currentTopic);
    if (l == topicLines.end())
        return;
    for (const StringBase<char> &key : l->second) {
        StringBase<char> entry(key);
        if (t != topics.end()) {
            const ValueMap::const_iterator v = t->second.find(key);
            if (v != t->second.end())
                entry += v->second;
        }
        out.push_back(entry);
    }
}

void ProfilingIni::WriteValues(const StringBase<char> &text, char separator)
{
    const char delimiters[2] = {'=', separator};
    const TextList tokens = SplitTokens(text, delimiters, 2);
    std::vector<std::pair<StringBase<char>, StringBase<char>>> pairs;
    for (std::size_t i = 0; i < tokens.size() && !tokens[i].empty(); i += 2) {
        const StringBase<char> value = i + 1 < tokens.size() ? tokens[i + 1] : StringBase<char>();
        // The topic is only replaced when every pair can be stored.
        CheckLine(tokens[i], value, value.empty() || tokens[i][0] == ';');
        pairs.push_back(std::make_pair(tokens[i], value));
    }
    SelectDefaultTopic();
    const StringBase<char> name(currentTopic);
    DeleteTopic();
    SetTopic(name);
    modified = true;
    for (const auto &p : pairs)
        SetValue(p.first, p.second, p.second.empty());
}

void ProfilingIni::WriteValueList(const TextList &list)
{
    std::vector<std::pair<StringBase<char>, StringBase<char>>> pairs;
    for (const StringBase<char> &entry : list) {
        const std::size_t eq = entry.find('=');
        const StringBase<char> name = entry.substr(0, eq);
        if (name.empty())
            continue;
        StringBase<char> value;
        if (eq != std::string::npos) {
            const std::size_t next = entry.find('=', eq + 1);
            value =
                entry.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
        }
        CheckLine(name, value, name[0] == ';');
        pairs.push_back(std::make_pair(name, value));
    }
    SelectDefaultTopic();
    modified = true;
    for (const auto &p : pairs)
        WriteString(p.first, p.second);
}

uint64_t ProfilingIni::ReadUInt(const StringBase<char> &key)
{
    StringBase<char> text;
    ReadString(key, text);
    return std::strtoull(text.c_str(), nullptr, 10);
}

uint64_t ProfilingIni::ReadUIntAnyBase(const StringBase<char> &key)
{
    StringBase<char> text;
    ReadString(key, text);
    return std::strtoull(text.c_str(), nullptr, 0);
}

int64_t ProfilingIni::ReadInt(const StringBase<char> &key)
{
    StringBase<char> text;
    ReadString(key, text);
    return std::strtoll(text.c_str(), nullptr, 10);
}

void ProfilingIni::WriteUInt(const StringBase<char> &key, uint32_t value)
{
    StringBase<char> text;
    text += static_cast<unsigned>(value);
    WriteString(key, text);
}

void ProfilingIni::WriteULong(const StringBase<char> &key, uint64_t value)
{
    StringBase<char> text;
    text += static_cast<unsigned long long>(value);
    WriteString(key, text);
}

void ProfilingIni::WriteInt(const StringBase<char> &key, int32_t value)
{
    StringBase<char> text;
    text += static_cast<unsigned>(static_cast<uint32_t>(value));
    WriteString(key, text);
}

void ProfilingIni::ReadIntList(const StringBase<char> &key, IntList &out)
{
    StringBase<char> text;
    ReadString(key, text);
    SplitNumbers(text, out, ToInt);
}

void ProfilingIni::ReadUIntList(const StringBase<char> &key, UIntList &out)
{
    StringBase<char> text;
    ReadString(key, text);
    SplitNumbers(text, out, ToUInt);
}

void ProfilingIni::WriteIntList(const StringBase<char> &key, const IntList &list)
{
    std::vector<int32_t> low;
    for (int64_t v : list)
        low.push_back(static_cast<int32_t>(v));
    WriteString(key, JoinNumbers(low));
}

void ProfilingIni::WriteUIntList(const StringBase<char> &key, const UIntList &list)
{
    WriteString(key, JoinNumbers(list));
}

bool ProfilingIni::IsAvailable()
{
    return true;
}

// ---------------------------------------------------------------- topics

bool ProfilingIni::TopicExists()
{
    return topics.count(currentTopic) != 0;
}

bool ProfilingIni::SetTopic(const StringBase<char> &name)
{
    currentTopic = name.empty() ? StringBase<char>(kDefaultTopic) : name;
    topicExists = topics.count(currentTopic) != 0;
    return topicExists;
}

bool ProfilingIni::OpenSubTopic(const StringBase<char> &name)
{
    currentTopic += SubTopicSeparator;
    currentTopic += name;
    topicExists = topics.count(currentTopic) != 0;
    return topicExists;
}

void ProfilingIni::CloseSubTopic()
{
    const std::size_t at = currentTopic.rfind(SubTopicSeparator);
    if (at == std::string::npos)
        return;
    currentTopic.erase(at);
    topicExists = topics.count(currentTopic) != 0;
}

const StringBase<char> &ProfilingIni::GetTopic()
{
    return currentTopic;
}

void ProfilingIni::GetTopicLines(TextList &out)
{
    out.clear();
    if (!topicExists)
        return;
    const LineMap::const_iterator l = topicLines.find(currentTopic);
    if (l != topicLines.end())
        out = l->second;
}

void ProfilingIni::ListChildren(TextList &out)
{
    out.clear();
    StringBase<char> prefix;
    if (!currentTopic.empty())
        prefix = currentTopic + SubTopicSeparator;
    for (const StringBase<char> &name : topicOrder) {
        StringBase<char> child;
        if (prefix.empty()) {
            child = name.substr(0, name.find(SubTopicSeparator));
        } else {
            if (name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const StringBase<char> rest = name.substr(prefix.size());
            child = rest.substr(0, rest.find(SubTopicSeparator, 1));
        }
        bool seen = false;
        for (const StringBase<char> &c : out)
            if (c == child)
                seen = true;
        if (!seen)
            out.push_back(child);
    }
}

void ProfilingIni::ListTopics(TextList &out)
{
    const StringBase<char> saved(currentTopic);
    currentTopic.clear();
    ListChildren(out);
    currentTopic = saved;
}

void ProfilingIni::ListSubTopics(TextList &out)
{
    if (currentTopic == kDefaultTopic)
        ListTopics(out);
    else
        ListChildren(out);
}

bool ProfilingIni::RemoveTopic(const StringBase<char> &name)
{
    bool removed = false;
    for (TextList::iterator i = topicOrder.begin(); i != topicOrder.end(); ++i) {
        if (*i == name) {
            topicOrder.erase(i);
            removed = true;
            break;
        }
    }
    modified = true;
    const TopicMap::iterator t = topics.find(name);
    if (t == topics.end())
        return removed;
    const LineMap::iterator l = topicLines.find(name);
    for (Topic *view : views) {
        TopicIni *ini = static_cast<TopicIni *>(view);
        if (ini->values == &t->second || (l != topicLines.end() && ini->lines == &l->second))
            ini->Detach();
    }
    topics.erase(t);
    if (l != topicLines.end())
        topicLines.erase(l);
    return true;
}

void ProfilingIni::DeleteTopic()
{
    if (topicExists)
        RemoveTopic(currentTopic);
    const StringBase<char> prefix = currentTopic + SubTopicSeparator;
    const TextList names(topicOrder);
    for (const StringBase<char> &name : names)
        if (name.compare(0, prefix.size(), prefix) == 0)
            RemoveTopic(name);
    currentTopic.clear();
    modified = true;
}

Topic *ProfilingIni::OpenTopic(const StringBase<char> &name)
{
    if (!topics.count(name)) {
        AppendTopicName(name);
        topics[name];
    }
    TopicIni *view = new TopicIni(this, &topics[name], &topicLines[name], name);
    view->codec = codec;
    modified = true;
    views.push_back(view);
    return view;
}

Topic *ProfilingIni::OpenSubTopicView(const StringBase<char> &name)
{
    return OpenTopic(currentTopic + SubTopicSeparator + name);
}

void ProfilingIni::ReattachViews()
{
    for (Topic *view : views) {
        TopicIni *ini = static_cast<TopicIni *>(view);
        const TopicMap::iterator t = topics.find(ini->name);
        const LineMap::iterator l = topicLines.find(ini->name);
        if (t != topics.end() && l != topicLines.end()) {
            ini->values = &t->second;
            ini->lines = &l->second;
        } else {
            ini->Detach();
        }
    }
}

// ---------------------------------------------------------------- TopicIni

TopicIni::TopicIni(ProfilingIni *owner, ProfilingIni::ValueMap *topicValues, TextList *topicLines,
    const StringBase<char> &topicName)
    : profile(owner), values(topicValues), lines(topicLines), name(topicName)
{
}

TopicIni::~TopicIni()
{
}

void TopicIni::Detach()
{
    ownValues.clear();
    ownLines.clear();
    values = &ownValues;
    lines = &ownLines;
}

void TopicIni::Read(const StringBase<char> &key, StringBase<char> &out)
{
    const ProfilingIni::ValueMap::const_iterator v = values->find(key);
    if (v != values->end())
        ValueText(v->second, out);
}

void TopicIni::Write(const StringBase<char> &key, const StringBase<char> &value)
{
    ProfilingIni::CheckLine(key, value, false);
    if (!ValueExists(key))
        lines->push_back(key);
    (*values)[key] = "=" + value;
    profile->modified = true;
}

void TopicIni::WriteUInt(const StringBase<char> &key, uint32_t value)
{
    StringBase<char> text;
    text += static_cast<unsigned>(value);
    Write(key, text);
}

uint64_t TopicIni::ReadUInt(const StringBase<char> &key)
{
    StringBase<char> text;
    Read(key, text);
    return ToUInt(text.c_str());
}

void TopicIni::WriteUIntList(const StringBase<char> &key, const UIntList &list)
{
    Write(key, JoinNumbers(list));
}

void TopicIni::ReadUIntList(const StringBase<char> &key, UIntList &out)
{
    StringBase<char> text;
    Read(key, text);
    SplitNumbers(text, out, ToUInt);
}

std::size_t TopicIni::DeleteValue(const StringBase<char> &key)
{
    if (!ValueExists(key))
        return 0;
    // The lines go rather than stay empty: the writer keeps empty line keys of
    // a topic with a value under the empty key, and would repeat that value.
    EraseLines(*lines, key);
    const std::size_t erased = values->erase(key);
    profile->modified = true;
    return erased;
}

void TopicIni::DeleteSubTopic(const StringBase<char> &sub)
{
    profile->SetTopic(name);
    profile->OpenSubTopic(sub);
    profile->DeleteTopic();
    profile->SetTopic(StringBase<char>());
}

bool TopicIni::ValueExists(const StringBase<char> &key)
{
    return values->count(key) != 0;
}

void TopicIni::GetLines(TextList &out)
{
    out = *lines;
}

bool TopicIni::SubTopicExists(const StringBase<char> &sub)
{
    profile->SetTopic(name);
    profile->OpenSubTopic(sub);
    const bool exists = profile->TopicExists();
    profile->SetTopic(StringBase<char>());
    return exists;
}

Topic *TopicIni::OpenSubTopic(const StringBase<char> &sub)
{
    profile->SetTopic(name);
    Topic *view = profile->OpenSubTopicView(sub);
    profile->SetTopic(StringBase<char>());
    return view;
}

// ---------------------------------------------------------------- memory buffer

ProfilingIniMemBuff::ProfilingIniMemBuff()
{
}

ProfilingIniMemBuff::~ProfilingIniMemBuff()
{
}

bool ProfilingIniMemBuff::ReadFile(StringBase<char> &out)
{
    out = buffer;
    return !buffer.empty();
}

bool ProfilingIniMemBuff::WriteFile(const StringBase<char> &text)
{
    buffer = text;
    return true;
}

void ProfilingIniMemBuff::GetText(StringBase<char> &out)
{
    out = buffer;
}

bool ProfilingIniMemBuff::LoadFromMemory(const void *bytes, std::size_t count)
{
    StringBase<char> raw;
    if (bytes)
        raw.Assign(static_cast<const char *>(bytes), count);
    buffer = DecodeText(raw);
    Parse();
    return true;
}

void ProfilingIniMemBuff::WriteValues(const StringBase<char> &text, char separator)
{
    if ((!text.empty() && text[0] == '[') || currentTopic.empty()) {
        buffer = text;
    } else {
        // Changes not yet in the buffer go there first: the parse below would
        // drop them.
        Save();
        // The header starts a line of its own even when the buffer's last line
        // has no line end.
        if (!buffer.empty() && buffer.back() != '\n' && buffer.back() != '\r')
            buffer += NewLine();
        buffer += '[';
        buffer += currentTopic;
        buffer += ']';
        buffer += NewLine();
        buffer += text.substr(0, text.find('\0'));
        buffer += separator;
        buffer += separator;
    }
    while (!buffer.empty() && buffer.back() == '\0')
        buffer.pop_back();
    Parse();
}

void ProfilingIniMemBuff::ReadValues(StringBase<char> &out, char separator)
{
    Save();
    out.clear();
    TextList list;
    ReadValueList(list);
    for (const StringBase<char> &entry : list) {
        out += entry;
        out += separator;
    }
}

void ProfilingIniMemBuff::ReadValues(StringBase<char> &out)
{
    ProfilingIni::ReadValues(out, ' ');
}

void ProfilingIniMemBuff::WriteValueList(const TextList &list)
{
    StringBase<char> text;
    for (const StringBase<char> &entry : list) {
        text += entry;
        text += NewLine();
    }
    WriteValues(text, '\n');
}

void ProfilingIniMemBuff::ReadValueList(TextList &out)
{
    ProfilingIni::ReadValueList(out);
}

} // namespace vrn
