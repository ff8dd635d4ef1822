// The INI profile kept in a memory buffer instead of a file.
#include "vrn/profiling_impl.h"
#include "profiling_ini_internal.h"

namespace vrn {

using namespace ini;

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
        CheckTopicName(currentTopic);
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
