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

// The constructor takes just the number, so the file name and the errno value are filled in
// afterwards.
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

// The views in the list belong to the profile, so a pointer to one must not be used after the
// profile is gone.
ProfilingImpl::~ProfilingImpl()
{
    for (Topic *view : views)
        delete view;
}

// The caller owns the result. Modes 0 and 5 give a file profile whose path comes from Load; mode 3
// also lets SetProductFolder and SetProfileName build the path; mode 4 keeps the text in memory.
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

namespace {

// The values of the numbered keys key1, key2, ... up to the first missing one.
template<class List, class ReadOne>
void ReadNumbered(ProfilingImpl &profile, const StringBase<char> &key, List &out, ReadOne readOne)
{
    // The first gap ends the list: with port1, port2 and port4 stored, two values are returned and
    // port4 is not reached.
    out.clear();
    for (uint64_t i = 1;; ++i) {
        StringBase<char> item(key);
        item += static_cast<unsigned long long>(i);
        if (!profile.ValueExists(item))
            break;
        out.push_back(readOne(item));
    }
}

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
    // The loop above leaves i at the list size. Writing two values over an old list of four
    // therefore removes key3 and key4 and stops at key5; without this, a reader would still see
    // four. An empty list removes everything from key1 on.
    for (uint64_t n = i + 1;; ++n) {
        StringBase<char> item(key);
        item += static_cast<unsigned long long>(n);
        if (!profile.ValueExists(item))
            break;
        profile.DeleteValue(item);
    }
}

} // namespace

void ProfilingImpl::ReadIntList(const StringBase<char> &key, IntList &out)
{
    ReadNumbered(*this, key, out, [this](const StringBase<char> &k) { return ReadInt(k); });
}

void ProfilingImpl::ReadUIntList(const StringBase<char> &key, UIntList &out)
{
    ReadNumbered(*this, key, out, [this](const StringBase<char> &k) { return ReadUInt(k); });
}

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

// Each byte becomes two uppercase hex digits, high half first: the bytes 10 and 255 are stored as
// "0AFF".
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

// Reads back what SetBinary stored, accepting lowercase digits too. At most size bytes are written
// to buffer, while count receives the full stored length: "0A1F" read with size 1 stores 10 and
// reports 2. A missing key reports 0.
void ProfilingImpl::GetBinary(
    const StringBase<char> &key, void *buffer, std::size_t size, std::size_t *count)
{
    StringBase<char> text;
    ReadString(key, text);
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    unsigned char *out = static_cast<unsigned char *>(buffer);
    std::size_t stored = 0;
    // Relies on the uppercase conversion above and on the digit check made before each use; 'C'
    // gives 12.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    for (std::size_t i = 0; i < text.size() && stored < size; i += 2) {
        const char high = text[i];
        // With an odd number of digits the last pair gets a NUL as its low half, which fails the
        // digit check and throws 1142.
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

// Version 3, 7 becomes "03.07". It is kept in both fields so that defaultVersion can restore
// versionKey after another key was chosen.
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

// Called before values are accessed, so that currentTopic is not empty. The topic itself need not
// exist: currentValues may still be null afterwards and has to be tested.
void ProfilingIni::SelectDefaultTopic()
{
    if (currentTopic.empty())
        SetTopic(ini::DefaultTopic);
}

void ProfilingIni::AppendTopicName(const StringBase<char> &name)
{
    // Names that compare equal count as one topic; the first spelling and its position are kept.
    for (const StringBase<char> &n : topicOrder)
        if (CompareTopicNames(n, name) == 0)
            return;
    topicOrder.push_back(name);
}

bool ProfilingIni::Save()
{
    // An unchanged profile is not written, so every change to the model must set modified or it is
    // lost here.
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
    if (path.empty())
        return false;
    // Without blocking: a FIFO or a device is looked at, never waited on.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        const int error = errno;
        if (error == ENOENT) {
            // A missing profile is created empty (never emptied, should one
            // appear meanwhile).
            FileDescriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666));
            return false;
        }
        // Something that exists but could not be read must not be replaced later.
        struct stat st;
        fileUnread = ::stat(path.c_str(), &st) == 0 && !(S_ISREG(st.st_mode) && st.st_size == 0);
        unreadError = error;
        return false;
    }
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) {
        fileUnread = true;
        unreadError = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        fileUnread = true;
        unreadError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // Never in the middle of an in-place save, nor in what a killed one left.
    if (!PrepareToRead(path.c_str(), fd.Get(), st)) {
        fileUnread = true;
        unreadError = errno;
        return false;
    }
    if (st.st_size == 0)
        return false;
    if (static_cast<unsigned long long>(st.st_size) > MaxFileSize) {
        fileUnread = true;
        unreadError = EFBIG;
        return false;
    }
    StringBase<char> bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), &bytes[got], bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fileUnread = true;
            unreadError = n < 0 ? errno : EIO;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    if (!DecodeFileText(bytes, out)) {
        // A saved profile would no longer hold the user's bytes.
        fileUnread = true;
        unreadError = EILSEQ;
        throw MakeFileException(1009, path, EILSEQ);
    }
    return true;
}

// A profile without a path can be saved as long as it has no topics; otherwise there is nowhere to
// put them and 1016 is thrown. After a failed read the exception carries the error remembered by
// ReadFile.
bool ProfilingIni::WriteFile(const StringBase<char> &text)
{
    if (!path.empty()) {
        if (fileUnread)
            throw MakeFileException(1009, path, unreadError);
        vrn::ReplaceFile(path, text.data(), text.size());
        return true;
    }
    if (!topics.empty())
        throw FileException(1016);
    return true;
}

// The path is set before parsing and stays in place, so a later Save writes to the same file.
void ProfilingIni::Load(const FileString &file)
{
    path = file;
    path.Normalize();
    Parse();
}

namespace {

// A product or profile name names one entry inside its folder, never a
// path: "/", NUL, "." and ".." would reach elsewhere.
void CheckPathName(const StringBase<char> &name)
{
    // The length 2 is needed to make the NUL part of the searched set; as a plain C string the set
    // would end after the slash. For the exception the name is cut at its first NUL.
    if (name.find_first_of(StringBase<char>("/\0", 2)) != std::string::npos || name == "." ||
        name == "..")
        throw MakeFileException(1016, FileString(name.substr(0, name.find('\0'))), EINVAL);
}

// An empty profile name would put the profile beside the product folder.
void CheckProfileName(const StringBase<char> &name)
{
    if (name.empty())
        throw MakeFileException(1016, FileString(), EINVAL);
    CheckPathName(name);
}

} // namespace

void ProfilingIni::SetProductFolder(const StringBase<char> &product)
{
    if (!pathBuilding)
        return;
    CheckPathName(product);
    // Tests point the root elsewhere; the system's root is the default.
    const char *root = std::getenv("VRN_PROFILE_ROOT");
    // An empty environment variable counts as unset. The product name is appended without a
    // separator, so the root has to end in a slash: "/etc/drov/" and "tools" give
    // "/etc/drov/tools".
    productFolder = root && *root ? root : kProfileRoot;
    productFolder += product;
    path = productFolder;
}

void ProfilingIni::SetProfileName(const StringBase<char> &name)
{
    if (!pathBuilding)
        return;
    CheckProfileName(name);
    // Every profile name is joined onto the product folder, not onto the
    // previous profile.
    FileString file(productFolder);
    file.Append(name);
    file += ".ini";
    Load(file);
}

// An INI profile is found by its path alone, so the scope number has no effect here.
void ProfilingIni::SetScope(int)
{
}

// The bytes are a list of key=value entries separated by NUL. They replace the values of the
// current topic, not the whole profile.
bool ProfilingIni::LoadFromMemory(const void *bytes, std::size_t count)
{
    StringBase<char> raw;
    raw.Assign(static_cast<const char *>(bytes), count);
    WriteValues(DecodeText(raw), '\0');
    return false;
}

// The text is built from the model, so it includes changes not yet saved.
void ProfilingIni::GetText(StringBase<char> &out)
{
    out.clear();
    BuildText(out);
}

// ---------------------------------------------------------------- values

void ProfilingIni::CheckLine(
    const StringBase<char> &key, const StringBase<char> &value, bool comment)
{
    // Key and value must fit on one line, so line ends and NUL are refused in both. The test for
    // an empty key comes first because key[0] is looked at later in the same expression.
    bool bad = key.empty() ||
        key.find_first_of(StringBase<char>("\r\n\0", 3)) != std::string::npos ||
        value.find_first_of(StringBase<char>("\r\n\0", 3)) != std::string::npos || key[0] == ' ' ||
        key[0] == '\t' || key[0] == '[';
    // An ordinary key must not hold "=", which separates it from the value, or a quote. Comment
    // lines may contain both.
    if (!bad && !comment)
        bad = key.find_first_of("=\"") != std::string::npos;
    if (bad)
        throw Exception(1146, key);
}

// A missing topic, a missing key and a value that is empty or all blanks give the same empty
// result; use ValueExists to tell them apart. Blanks before the value are dropped.
void ProfilingIni::ReadString(const StringBase<char> &key, StringBase<char> &out)
{
    SelectDefaultTopic();
    if (currentValues) {
        const ValueMap::const_iterator v = currentValues->find(key);
        if (v != currentValues->end() && ValueText(v->second, out))
            return;
    }
    out.clear();
}

// Values are stored with their leading "=": writing 7 to port stores "=7", so key and stored text
// joined give the line "port=7". Comment and raw lines are stored without it.
void ProfilingIni::SetValue(const StringBase<char> &key, const StringBase<char> &value, bool raw)
{
    const bool comment = raw || (!key.empty() && key[0] == ';');
    CheckLine(key, value, comment);
    SelectDefaultTopic();
    // A topic comes into being with its first value. Its name is checked before it is added, so a
    // refused name leaves the model unchanged.
    if (!currentValues) {
        CheckTopicName(currentTopic);
        AppendTopicName(currentTopic);
        currentValues = &topics[currentTopic];
        topicExists = true;
    }
    modified = true;
    StringBase<char> stored;
    if (comment) {
        stored = value;
    } else {
        stored.reserve(value.size() + 1);
        stored += '=';
        stored += value;
    }
    const ValueMap::iterator v = currentValues->find(key);
    // A new key is added to both the line list and the value map, which have to stay in step. An
    // existing key keeps its line, so rewriting a value does not reorder the profile.
    if (v == currentValues->end()) {
        topicLines[currentTopic].push_back(key);
        currentValues->emplace(key, std::move(stored));
    } else {
        v->second = std::move(stored);
    }
}

void ProfilingIni::WriteString(const StringBase<char> &key, const StringBase<char> &value)
{
    SetValue(key, value, false);
}

bool ProfilingIni::ValueExists(const StringBase<char> &key)
{
    SelectDefaultTopic();
    // A key with an empty value exists too, so it keeps a default from being written over it.
    return currentValues && currentValues->count(key) != 0;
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
    const std::size_t erased = currentValues->erase(key);
    modified = true;
    return erased;
}

// Comment lines are left out. Each entry ends with the separator and one more closes the list, as
// in "a=1\nb=2\n\n"; a topic without entries gives an empty text with no closing separator.
void ProfilingIni::ReadValues(StringBase<char> &out, char separator)
{
    SelectDefaultTopic();
    out.clear();
    if (!currentValues)
        return;
    const LineMap::const_iterator l = topicLines.find(currentTopic);
    if (l == topicLines.end())
        return;
    for (const StringBase<char> &key : l->second) {
        if (key.empty() || key[0] == ';')
            continue;
        out += key;
        const ValueMap::const_iterator v = currentValues->find(key);
        if (v != currentValues->end())
            out += v->second;
        out += separator;
    }
    if (!out.empty())
        out += separator;
}

void ProfilingIni::ReadValueList(TextList &out)
{
    out.clear();
    SelectDefaultTopic();
    if (!currentValues)
        return;
    const LineMap::const_iterator l = topicLines.find(currentTopic);
    if (l == topicLines.end())
        return;
    // Unlike ReadValues, this keeps comments and empty lines, in their order in the topic.
    for (const StringBase<char> &key : l->second) {
        StringBase<char> entry(key);
        const ValueMap::const_iterator v = currentValues->find(key);
        if (v != currentValues->end())
            entry += v->second;
        out.push_back(entry);
    }
}

void ProfilingIni::WriteValues(const StringBase<char> &text, char separator)
{
    const char delimiters[2] = {'=', separator};
    const TextList tokens = SplitTokens(text, delimiters, 2);
    std::vector<std::pair<StringBase<char>, StringBase<char>>> pairs;
    // Keys and values alternate in the tokens: "a=1\nb=2\n\n" splits into a, 1, b, 2 and an empty
    // token. An empty token in key position ends the list, which is how the closing separator of
    // ReadValues is recognized. A key with nothing after it gets an empty value.
    for (std::size_t i = 0; i < tokens.size() && !tokens[i].empty(); i += 2) {
        const StringBase<char> value = i + 1 < tokens.size() ? tokens[i + 1] : StringBase<char>();
        // The topic is only replaced when every pair can be stored.
        CheckLine(tokens[i], value, value.empty() || tokens[i][0] == ';');
        pairs.push_back(std::make_pair(tokens[i], value));
    }
    SelectDefaultTopic();
    // The name is copied because the topic is deleted and then selected again under it. Checking
    // it before the deletion keeps the old values if it is refused.
    const StringBase<char> name(currentTopic);
    if (!pairs.empty())
        CheckTopicName(name);
    DeleteTopic();
    SetTopic(name);
    modified = true;
    // An entry with an empty value is stored raw, that is, without "=".
    for (const auto &p : pairs)
        SetValue(p.first, p.second, p.second.empty());
}

// Adds to the current topic or overwrites single keys; values not in the list stay, unlike in
// WriteValues. All entries are checked before the first is written, so a bad one changes nothing.
void ProfilingIni::WriteValueList(const TextList &list)
{
    std::vector<std::pair<StringBase<char>, StringBase<char>>> pairs;
    for (const StringBase<char> &entry : list) {
        const std::size_t eq = entry.find('=');
        const StringBase<char> name = entry.substr(0, eq);
        if (name.empty())
            continue;
        StringBase<char> value;
        // The value ends at a second "=": for "k=a=b" it is "a". An entry without "=" gets an
        // empty value, and one without a name is skipped.
        if (eq != std::string::npos) {
            const std::size_t next = entry.find('=', eq + 1);
            value =
                entry.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
        }
        CheckLine(name, value, name[0] == ';');
        pairs.push_back(std::make_pair(name, value));
    }
    SelectDefaultTopic();
    if (!pairs.empty() && !currentValues)
        CheckTopicName(currentTopic);
    modified = true;
    for (const auto &p : pairs)
        WriteString(p.first, p.second);
}

// A missing key or a text that does not start with a number gives 0, and "12ab" gives 12. Values
// too large for 64 bits come back as the largest one.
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
    // Base 0 lets the prefix decide: "0x1F" gives 31 and "010" gives 8, where ReadUInt would give
    // 0 and 10.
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

// Replaces the numbered keys of the base class by a single line such as "1,2,3"; a semicolon
// separates as well. The first empty item ends the list, so "1,2,,4" gives 1 and 2. A missing key
// empties out.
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
    // Each element is narrowed to 32 bits before it is joined, as in the base class's list writer.
    std::vector<int32_t> low;
    for (int64_t v : list)
        low.push_back(static_cast<int32_t>(v));
    WriteString(key, JoinNumbers(low));
}

// An empty list is stored as an empty value: the key still exists and reads back as an empty list.
void ProfilingIni::WriteUIntList(const StringBase<char> &key, const UIntList &list)
{
    WriteString(key, JoinNumbers(list));
}

bool ProfilingIni::IsAvailable()
{
    return true;
}

} // namespace vrn
