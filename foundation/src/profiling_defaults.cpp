// The list, topic and load bodies that the implementation interface itself
// provides, for implementations without a list format of their own.
#include "vrn/profiling_impl.h"

namespace vrn {

// One numbered key per element: key1, key2, ...

void ProfilingImpl::ReadIntList(const StringBase<char>& key, IntList& out)
{
    out.clear();
    for (uint32_t i = 1; i != 0; ++i) {
        StringBase<char> numbered(key);
        numbered += i;
        if (!ValueExists(numbered))
            break;
        out.push_back(ReadInt(numbered));
    }
}

void ProfilingImpl::ReadUIntList(const StringBase<char>& key, UIntList& out)
{
    out.clear();
    for (uint32_t i = 1; i != 0; ++i) {
        StringBase<char> numbered(key);
        numbered += i;
        if (!ValueExists(numbered))
            break;
        out.push_back(ReadUInt(numbered));
    }
}

namespace {

// Deletes key<first>, key<first + 1>, ... while they exist: the stale tail
// of a longer list written before.
void DeleteNumberedFrom(ProfilingImpl& impl, const StringBase<char>& key, uint32_t first)
{
    for (uint32_t i = first; i != 0; ++i) {
        StringBase<char> numbered(key);
        numbered += i;
        if (!impl.ValueExists(numbered))
            break;
        impl.DeleteValue(numbered);
    }
}

} // namespace

void ProfilingImpl::WriteIntList(const StringBase<char>& key, const IntList& values)
{
    uint32_t i = 0;
    for (int64_t value : values) {
        StringBase<char> numbered(key);
        numbered += ++i;
        WriteInt(numbered, static_cast<int32_t>(value));
    }
    DeleteNumberedFrom(*this, key, i + 1);
}

void ProfilingImpl::WriteUIntList(const StringBase<char>& key, const UIntList& values)
{
    uint32_t i = 0;
    for (uint64_t value : values) {
        StringBase<char> numbered(key);
        numbered += ++i;
        // The 64-bit writer, so that ReadUIntList reads back what was written.
        WriteULong(numbered, value);
    }
    DeleteNumberedFrom(*this, key, i + 1);
}

void ProfilingImpl::ListTopics(TextList& out)
{
    ListSubTopics(out);
}

void ProfilingImpl::Load(const FileString& newPath)
{
    path = FileString::GetNormalized(newPath);
}

} // namespace vrn
