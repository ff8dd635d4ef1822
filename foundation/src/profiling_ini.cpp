// INI profiles: the text model, parsing and writing, loading and saving, values.
#include "vrn/profiling_impl.h"
#include "profiling_ini_internal.h"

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

using namespace ini;

namespace {

const char kProfileRoot[] = "/etc/drov/";

FileException MakeFileException(int number, const FileString &file, int error)
{
    FileException e(number);
    e.fileName = file;
    e.systemError = error;
    return e;
}

} // namespace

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
        SetTopic(ini::DefaultTopic);
}

void ProfilingIni::AppendTopicName(const StringBase<char> &name)
{
    for (const StringBase<char> &n : topicOrder)
        if (CompareTopicNames(n, name) == 0)
            return;
    topicOrder.push_back(name);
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

} // namespace vrn
