// A profile over a text in memory, and the check that the text it writes
// reads back the same; for the tests and the fuzz target alike.
#ifndef INI_TEXT_H
#define INI_TEXT_H

#include <vrn>

#include <string>

// A file profile whose "file" is a text: Parse reads it, Save writes into it.
class TextIni : public vrn::ProfilingIni {
public:
    explicit TextIni(const std::string &text = std::string()) : file(text) { Parse(); }
    bool ReadFile(vrn::StringBase<char> &out) override
    {
        out = file;
        return !file.empty();
    }
    bool WriteFile(const vrn::StringBase<char> &text) override
    {
        file = text;
        ++writes;
        return true;
    }
    std::string Text() const
    {
        vrn::StringBase<char> out;
        BuildText(out);
        return out;
    }
    vrn::StringBase<char> file;
    int writes = 0;
};

// What differs between the topics (those with lines), values and line counts
// of two profiles; an empty text when nothing does.
inline std::string TopicDifference(TextIni &first, TextIni &second)
{
    for (const auto &topic : first.topicLines) {
        // A topic without lines written last is not read back; it held nothing.
        if (topic.second.empty())
            continue;
        if (!second.SetTopic(topic.first))
            return "topic " + topic.first + " is lost";
        first.SetTopic(topic.first);
        for (const auto &value : first.topics[topic.first]) {
            vrn::StringBase<char> a("a"), b("b");
            first.ReadString(value.first, a);
            second.ReadString(value.first, b);
            if (a != b)
                return "value " + value.first + " of topic " + topic.first + " differs";
        }
        vrn::TextList a, b;
        first.ReadValueList(a);
        second.ReadValueList(b);
        if (a.size() != b.size())
            return "lines of topic " + topic.first + " differ";
    }
    return std::string();
}

// Parses text, builds the text again and parses that, twice: the same topics
// with the same values and lines come back each time. Returns what differs,
// or an empty text.
inline std::string RoundTripDifference(const std::string &text)
{
    TextIni first(text);
    TextIni second(first.Text());
    TextIni third(second.Text());
    std::string difference = TopicDifference(first, second);
    return difference.empty() ? TopicDifference(second, third) : difference;
}

#endif
