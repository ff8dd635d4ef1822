// INI profiles: topics (selecting, listing, deleting), the topic views and
// their "Secure" values.
#include "vrn/profiling_impl.h"
#include "profiling_ini_internal.h"

#include "vrn/exception.h"

namespace vrn {

using namespace ini;

const StringBase<char> SubTopicSeparator("\\");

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
    // The codec sees the value's own bytes: padding would put NUL into the
    // stored line, which is refused.
    StringBase<char> copy(value);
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

// ---------------------------------------------------------------- topics

bool ProfilingIni::TopicExists()
{
    return topics.count(currentTopic) != 0;
}

void ProfilingIni::FindCurrentTopic()
{
    const TopicMap::iterator t = topics.find(currentTopic);
    currentValues = t == topics.end() ? nullptr : &t->second;
    topicExists = currentValues != nullptr;
}

void ProfilingIni::CheckTopicName(const StringBase<char> &name)
{
    // The writer skips a topic without a name, and its values with it.
    if (name.empty() || name.find_first_of(StringBase<char>("]\r\n\0", 4)) != std::string::npos)
        throw Exception(1146, name);
}

bool ProfilingIni::SetTopic(const StringBase<char> &name)
{
    if (name.empty())
        currentTopic = ini::DefaultTopic;
    else
        currentTopic = name;
    FindCurrentTopic();
    return topicExists;
}

bool ProfilingIni::OpenSubTopic(const StringBase<char> &name)
{
    currentTopic += SubTopicSeparator;
    currentTopic += name;
    FindCurrentTopic();
    return topicExists;
}

void ProfilingIni::CloseSubTopic()
{
    const std::size_t at = currentTopic.rfind(SubTopicSeparator);
    if (at == std::string::npos)
        return;
    currentTopic.erase(at);
    FindCurrentTopic();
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
    if (currentTopic == ini::DefaultTopic)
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
    FindCurrentTopic();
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
    FindCurrentTopic();
    modified = true;
}

Topic *ProfilingIni::OpenTopic(const StringBase<char> &name)
{
    if (!topics.count(name)) {
        CheckTopicName(name);
        AppendTopicName(name);
        topics[name];
        FindCurrentTopic();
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

} // namespace vrn
