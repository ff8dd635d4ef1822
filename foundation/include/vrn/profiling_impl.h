// vrn: profile implementations. A profile keeps text values under keys, grouped
// in named topics; the INI implementations keep them as INI text in a file or in
// a memory buffer.
#ifndef VRN_PROFILING_IMPL_H
#define VRN_PROFILING_IMPL_H

#include "vrn/core.h"
#include "vrn/filestring.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace vrn {

typedef std::vector<StringBase<char>> TextList;
typedef std::vector<int64_t> IntList;
typedef std::vector<uint64_t> UIntList;

// The separator of sub-topic names: a single backslash.
extern const StringBase<char> SubTopicSeparator;

// Turns "Secure" values into their stored form and back. The profile does not
// own it.
class ValueCodec {
public:
    virtual ~ValueCodec();
    virtual void Encode(const StringBase<char> &key, StringBase<char> &text) = 0;
    virtual void Decode(const StringBase<char> &key, StringBase<char> &text) = 0;
};

// A view of one topic, handed out and owned by its profile.
class Topic {
public:
    explicit Topic(ValueCodec *codec = nullptr);
    virtual ~Topic();
    Topic(const Topic &) = delete;
    Topic &operator=(const Topic &) = delete;

    // out keeps what it held when the key is missing or its value empty.
    virtual void Read(const StringBase<char> &key, StringBase<char> &out) = 0;
    virtual void Write(const StringBase<char> &key, const StringBase<char> &value) = 0;
    virtual void WriteUInt(const StringBase<char> &key, uint32_t value) = 0;
    virtual uint64_t ReadUInt(const StringBase<char> &key) = 0;
    virtual void WriteUIntList(const StringBase<char> &key, const UIntList &list) = 0;
    virtual void ReadUIntList(const StringBase<char> &key, UIntList &out) = 0;
    virtual std::size_t DeleteValue(const StringBase<char> &key) = 0;
    virtual void DeleteSubTopic(const StringBase<char> &name) = 0;
    virtual bool ValueExists(const StringBase<char> &key) = 0;
    virtual void GetLines(TextList &out) = 0;
    virtual bool SubTopicExists(const StringBase<char> &name) = 0;
    virtual Topic *OpenSubTopic(const StringBase<char> &name) = 0;

    // baseKey1, baseKey2, ... up to the first missing one.
    virtual void ReadNumberedList(const StringBase<char> &baseKey, TextList &out);
    // Reads the key, or writes value as its default when it is missing.
    virtual void ReadWithDefault(const StringBase<char> &key, StringBase<char> &value);
    // The value under key + "Secure", passed through the codec. Without a codec
    // nothing is written (a secret is never stored in the clear): WriteSecure
    // throws Exception 2000 naming the key, and reading gives the stored text.
    virtual void ReadSecureWithDefault(const StringBase<char> &key, StringBase<char> &value);
    virtual void ReadSecure(const StringBase<char> &key, StringBase<char> &out);
    virtual void WriteSecure(const StringBase<char> &key, const StringBase<char> &value);

    ValueCodec *codec;
};

// The interface of a profile implementation; made by Create.
class ProfilingImpl {
public:
    ProfilingImpl();
    virtual ~ProfilingImpl();
    ProfilingImpl(const ProfilingImpl &) = delete;
    ProfilingImpl &operator=(const ProfilingImpl &) = delete;

    // 0 and 5: an INI file, 3: an INI file whose path is built from product and
    // profile name, 4: INI text in memory; any other mode throws Exception 1000.
    static ProfilingImpl *Create(int mode);

    virtual bool Save() = 0;
    virtual void ReadString(const StringBase<char> &key, StringBase<char> &out) = 0;
    virtual void WriteString(const StringBase<char> &key, const StringBase<char> &value) = 0;
    virtual void WriteValues(const StringBase<char> &text, char separator) = 0;
    virtual void ReadValues(StringBase<char> &out, char separator) = 0;
    virtual void ReadValues(StringBase<char> &out);
    virtual uint64_t ReadUInt(const StringBase<char> &key) = 0;
    virtual uint64_t ReadUIntAnyBase(const StringBase<char> &key) = 0;
    virtual int64_t ReadInt(const StringBase<char> &key) = 0;
    virtual void WriteUInt(const StringBase<char> &key, uint32_t value) = 0;
    virtual void WriteULong(const StringBase<char> &key, uint64_t value) = 0;
    virtual void WriteInt(const StringBase<char> &key, int32_t value) = 0;
    virtual void ReadIntList(const StringBase<char> &key, IntList &out);
    virtual void ReadUIntList(const StringBase<char> &key, UIntList &out);
    virtual void WriteIntList(const StringBase<char> &key, const IntList &list);
    virtual void WriteUIntList(const StringBase<char> &key, const UIntList &list);
    virtual void SetBinary(const StringBase<char> &key, const void *bytes, std::size_t count);
    // Stores at most size bytes; count (when given) becomes half the length of
    // the stored text. A non-hexadecimal pair throws Exception 1142.
    virtual void GetBinary(
        const StringBase<char> &key, void *buffer, std::size_t size, std::size_t *count);
    virtual void WriteValueList(const TextList &list) = 0;
    virtual void ReadValueList(TextList &out) = 0;
    virtual bool IsAvailable() = 0;
    virtual bool ValueExists(const StringBase<char> &key) = 0;
    virtual bool TopicExists() = 0;
    virtual void ListSubTopics(TextList &out) = 0;
    virtual void ListTopics(TextList &out);
    virtual void GetTopicLines(TextList &out) = 0;
    virtual bool SetTopic(const StringBase<char> &name) = 0;
    virtual bool OpenSubTopic(const StringBase<char> &name) = 0;
    virtual void CloseSubTopic() = 0;
    virtual void SetScope(int scope) = 0;
    virtual void SetProfileName(const StringBase<char> &name) = 0;
    virtual void SetProductFolder(const StringBase<char> &product) = 0;
    virtual void DeleteTopic() = 0;
    virtual std::size_t DeleteValue(const StringBase<char> &key) = 0;
    virtual const StringBase<char> &GetTopic() = 0;
    virtual void Load(const FileString &path);
    virtual void SetVersion(int major, int minor);
    virtual bool LoadFromMemory(const void *bytes, std::size_t count) = 0;
    virtual void GetText(StringBase<char> &out) = 0;
    virtual Topic *OpenTopic(const StringBase<char> &name) = 0;
    virtual Topic *OpenSubTopicView(const StringBase<char> &name) = 0;

    // Attaches the codec of "Secure" values to views made from now on (not owned).
    void SetCodec(ValueCodec *valueCodec) { codec = valueCodec; }

    FileString path;
    StringBase<char> versionKey;     // "CurrentVersion"
    StringBase<char> defaultVersion; // the text SetVersion builds
    StringBase<char> vendorKey;      // "DROV-WERKE"
    std::vector<Topic *> views;      // owned
    ValueCodec *codec;
};

// Signed comparison of topic names without regard to letter case.
int CompareTopicNames(const StringBase<char> &a, const StringBase<char> &b);

struct TopicNameLess {
    bool operator()(const StringBase<char> &a, const StringBase<char> &b) const
    {
        return CompareTopicNames(a, b) < 0;
    }
};

// Keys with regard to case, trailing blanks not counted.
struct KeyLess {
    bool operator()(const StringBase<char> &a, const StringBase<char> &b) const;
};

class TopicIni;

// A profile kept as INI text in a file.
class ProfilingIni : public ProfilingImpl {
public:
    typedef std::map<StringBase<char>, StringBase<char>, KeyLess> ValueMap;
    typedef std::map<StringBase<char>, ValueMap, TopicNameLess> TopicMap;
    typedef std::map<StringBase<char>, TextList, TopicNameLess> LineMap;

    // The most bytes a profile file may have to be read.
    static const unsigned long MaxFileSize = 1073741824UL;

    ProfilingIni();
    ~ProfilingIni() override;

    bool Save() override;
    void ReadString(const StringBase<char> &key, StringBase<char> &out) override;
    void WriteString(const StringBase<char> &key, const StringBase<char> &value) override;
    void WriteValues(const StringBase<char> &text, char separator) override;
    void ReadValues(StringBase<char> &out, char separator) override;
    using ProfilingImpl::ReadValues;
    uint64_t ReadUInt(const StringBase<char> &key) override;
    uint64_t ReadUIntAnyBase(const StringBase<char> &key) override;
    int64_t ReadInt(const StringBase<char> &key) override;
    void WriteUInt(const StringBase<char> &key, uint32_t value) override;
    void WriteULong(const StringBase<char> &key, uint64_t value) override;
    void WriteInt(const StringBase<char> &key, int32_t value) override;
    void ReadIntList(const StringBase<char> &key, IntList &out) override;
    void ReadUIntList(const StringBase<char> &key, UIntList &out) override;
    void WriteIntList(const StringBase<char> &key, const IntList &list) override;
    void WriteUIntList(const StringBase<char> &key, const UIntList &list) override;
    void WriteValueList(const TextList &list) override;
    void ReadValueList(TextList &out) override;
    bool IsAvailable() override;
    bool ValueExists(const StringBase<char> &key) override;
    bool TopicExists() override;
    void ListSubTopics(TextList &out) override;
    void ListTopics(TextList &out) override;
    void GetTopicLines(TextList &out) override;
    bool SetTopic(const StringBase<char> &name) override;
    bool OpenSubTopic(const StringBase<char> &name) override;
    void CloseSubTopic() override;
    void SetScope(int scope) override;
    // Names holding "/" or NUL, "." and "..", and an empty profile name throw
    // FileException 1016.
    void SetProfileName(const StringBase<char> &name) override;
    void SetProductFolder(const StringBase<char> &product) override;
    void DeleteTopic() override;
    std::size_t DeleteValue(const StringBase<char> &key) override;
    const StringBase<char> &GetTopic() override;
    void Load(const FileString &path) override;
    bool LoadFromMemory(const void *bytes, std::size_t count) override;
    void GetText(StringBase<char> &out) override;
    Topic *OpenTopic(const StringBase<char> &name) override;
    Topic *OpenSubTopicView(const StringBase<char> &name) override;
    // The file's text; false when there is none to read (missing, empty, too
    // large, unreadable, or no regular file: the last three are never saved
    // over). UTF-16 that does not convert throws FileException 1009.
    virtual bool ReadFile(StringBase<char> &out);
    // Replaces the file's contents with text.
    virtual bool WriteFile(const StringBase<char> &text);

    // Reads the text (ReadFile) and splits it into the topics.
    void Parse();
    // Appends the whole INI text.
    void BuildText(StringBase<char> &out) const;
    // The one writer of values; raw stores value as the line's rest unchanged.
    // A key or value that would not read back as written (a line break or NUL,
    // an empty key, a key that would start a header, ...) throws Exception 1146
    // naming the key, and nothing changes.
    void SetValue(const StringBase<char> &key, const StringBase<char> &value, bool raw);
    bool RemoveTopic(const StringBase<char> &name);
    void ListChildren(TextList &out);
    // UTF-8 (a byte order mark dropped) or UTF-16 bytes as UTF-8 text.
    static StringBase<char> DecodeText(const StringBase<char> &bytes);
    // DecodeText for a file, taking the bytes: false for UTF-16 that does not convert (a lone
    // surrogate), which must not be saved over.
    static bool DecodeFileText(StringBase<char> &bytes, StringBase<char> &out);
    void EnablePathBuilding() { pathBuilding = true; }

    bool pathBuilding;
    bool modified;
    bool topicExists;
    StringBase<char> currentTopic;
    TopicMap topics;
    TextList topicOrder;
    LineMap topicLines;

protected:
    // Throws Exception 1146 for a key or value that SetValue refuses.
    static void CheckLine(const StringBase<char> &key, const StringBase<char> &value, bool raw);
    // Throws Exception 1146 for a topic name that would not read back as one
    // topic (empty, "]", a line break, NUL).
    static void CheckTopicName(const StringBase<char> &name);
    friend class TopicIni;

private:
    void SelectDefaultTopic();
    // Appends name to topicOrder unless it is there already (in any letter case).
    void AppendTopicName(const StringBase<char> &name);
    // Points every view at its topic again, or at nothing when it is gone.
    void ReattachViews();
    // After a parse, whether it read a text or not.
    void ParseDone();
    // Looks the current topic up: currentValues and topicExists.
    void FindCurrentTopic();

    // Lines that belong to no topic (before a header "[]" at the end, or in a
    // text without headers); kept so that a save does not drop them.
    TextList looseLines;
    // The last read found a file it could not read; saving would destroy it.
    bool fileUnread;
    int unreadError;
    // The product folder path building joins profile names onto.
    FileString productFolder;
    // The current topic's values while it exists, else null: reads do not
    // look the topic up again.
    ValueMap *currentValues = nullptr;
};

// The same INI text kept in a memory buffer instead of a file.
class ProfilingIniMemBuff : public ProfilingIni {
public:
    ProfilingIniMemBuff();
    ~ProfilingIniMemBuff() override;

    void WriteValues(const StringBase<char> &text, char separator) override;
    void ReadValues(StringBase<char> &out, char separator) override;
    void ReadValues(StringBase<char> &out) override;
    void WriteValueList(const TextList &list) override;
    void ReadValueList(TextList &out) override;
    bool LoadFromMemory(const void *bytes, std::size_t count) override;
    void GetText(StringBase<char> &out) override;
    bool ReadFile(StringBase<char> &out) override;
    bool WriteFile(const StringBase<char> &text) override;

    StringBase<char> buffer;
};

// A view of one topic of a ProfilingIni; works on the topic's maps directly.
class TopicIni : public Topic {
public:
    TopicIni(ProfilingIni *profile, ProfilingIni::ValueMap *values, TextList *lines,
        const StringBase<char> &name);
    ~TopicIni() override;

    void Read(const StringBase<char> &key, StringBase<char> &out) override;
    void Write(const StringBase<char> &key, const StringBase<char> &value) override;
    void WriteUInt(const StringBase<char> &key, uint32_t value) override;
    uint64_t ReadUInt(const StringBase<char> &key) override;
    void WriteUIntList(const StringBase<char> &key, const UIntList &list) override;
    void ReadUIntList(const StringBase<char> &key, UIntList &out) override;
    std::size_t DeleteValue(const StringBase<char> &key) override;
    void DeleteSubTopic(const StringBase<char> &name) override;
    bool ValueExists(const StringBase<char> &key) override;
    void GetLines(TextList &out) override;
    bool SubTopicExists(const StringBase<char> &name) override;
    Topic *OpenSubTopic(const StringBase<char> &name) override;

    ProfilingIni *profile;
    ProfilingIni::ValueMap *values;
    TextList *lines;
    StringBase<char> name;

private:
    friend class ProfilingIni;
    // A view whose topic was removed keeps working on these, apart from the
    // profile, instead of on freed maps.
    void Detach();
    ProfilingIni::ValueMap ownValues;
    TextList ownLines;
};

} // namespace vrn

#endif
