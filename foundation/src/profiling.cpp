// The profile facade: scope selection, forwarding, defaults and placeholders.
#include "vrn/profiling.h"
#include "vrn/exception.h"

namespace vrn {

namespace {

// Exception 2005 when value lies above maximum.
void CheckRange(unsigned long value, unsigned long maximum)
{
    // The bound is inclusive: with a maximum of 10, a value of 10 passes and 11 throws, carrying
    // "11" as the exception text.
    if (value > maximum) {
        StringBase<char> text;
        text += value;
        throw Exception(2005, text);
    }
}

// Replaces every occurrence of from in text by to, left to right, the search
// resuming behind each inserted text (so a to holding from cannot loop).
bool ReplaceAll(StringBase<char> &text, const StringBase<char> &from, const StringBase<char> &to)
{
    // An empty search text matches at every position, so without this return the loop below would
    // never end.
    if (from.empty())
        return false;
    std::size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    while (at != std::string::npos) {
        // With from "a" and to "aa", "ba" becomes "baa" and the search resumes at index 3, behind
        // both inserted letters.
        text.replace(at, from.size(), to);
        at = text.find(from, at + to.size());
    }
    return true;
}

} // namespace

// No implementation exists yet, although scopes already names both. Until SetScope or Load creates
// one, reads find nothing and writes are dropped.
Profiling::Profiling() : user(nullptr), system(nullptr), mode(0), scopes(1), writeDefaults(true)
{
}

// The facade owns both implementations; pointers obtained from Target, Selected or Holder end with
// it.
Profiling::~Profiling()
{
    delete user;
    delete system;
}

ProfilingImpl *Profiling::CreateScope(int number)
{
    ProfilingImpl *impl = ProfilingImpl::Create(mode);
    impl->SetScope(number);
    return impl;
}

// Selector 1 means both scopes, 2 system and 3 user. Implementations are created on first need and
// kept when the selection changes, so going from 3 to 2 and back finds the user profile as it was
// left.
void Profiling::SetScope(int selector)
{
    scopes = selector;
    switch (selector) {
    case 2:
        if (system == nullptr)
            system = CreateScope(SystemScopeNumber);
        break;
    case 3:
        if (user == nullptr)
            user = CreateScope(UserScopeNumber);
        break;
    case 1:
        if (user == nullptr)
            user = ProfilingImpl::Create(mode);
        user->SetScope(UserScopeNumber);
        if (system == nullptr)
            system = ProfilingImpl::Create(mode);
        system->SetScope(SystemScopeNumber);
        break;
    // An unknown selector is still stored, after which Target and Selected yield null and the
    // forwarding methods have nothing to act on.
    default:
        break;
    }
}

ProfilingImpl *Profiling::SystemSide() const
{
    // Two models of one file would each save over the other's changes.
    if (user != nullptr && system != nullptr && !user->path.empty() && user->path == system->path)
        return user;
    return system;
}

ProfilingImpl *Profiling::Target() const
{
    switch (scopes) {
    case 1:
    case 3:
        return user;
    case 2:
        return SystemSide();
    default:
        return nullptr;
    }
}

void Profiling::Own(ProfilingImpl *(&out)[2]) const
{
    out[0] = (scopes == 1 || scopes == 3) ? user : nullptr;
    out[1] = (scopes == 1 || scopes == 2) ? system : nullptr;
}

void Profiling::Selected(ProfilingImpl *(&out)[2]) const
{
    Own(out);
    if (out[1] != nullptr)
        out[1] = SystemSide();
    if (out[1] == out[0])
        out[1] = nullptr;
}

// If both scopes are selected and both have the key, the user value wins; if only system has it,
// that one is returned.
ProfilingImpl *Profiling::Holder(const StringBase<char> &key) const
{
    ProfilingImpl *selected[2];
    Selected(selected);
    for (ProfilingImpl *impl : selected)
        if (impl != nullptr && impl->ValueExists(key))
            return impl;
    return nullptr;
}

void Profiling::SetProductFolder(const StringBase<char> &name)
{
    ForSelected([&](ProfilingImpl *impl) { impl->SetProductFolder(name); });
}

void Profiling::SetProfileName(const StringBase<char> &name)
{
    ForSelected([&](ProfilingImpl *impl) { impl->SetProfileName(name); });
}

void Profiling::SetTopic(const StringBase<char> &name)
{
    ForSelected([&](ProfilingImpl *impl) { impl->SetTopic(name); });
}

// Kind 1 goes back to the version last given to SetVersion, 2 drops the version key, and an
// unknown kind leaves it alone.
void Profiling::SetVersionKey(int kind)
{
    ForSelected([&](ProfilingImpl *impl) {
        switch (kind) {
        case 0:
            impl->versionKey = "CurrentVersion";
            break;
        case 1:
            impl->versionKey = impl->defaultVersion;
            break;
        case 2:
            impl->versionKey.clear();
            break;
        default:
            break;
        }
    });
}

void Profiling::Load(const char *path)
{
    loadPath = path;
    // A load before any SetScope selects system alone. This changes scopes from its initial 1 to
    // 2, so later writes go to the system profile too.
    if (user == nullptr && system == nullptr)
        SetScope(2);
    ForSelected([&](ProfilingImpl *impl) { impl->Load(loadPath); });
}

void Profiling::Save()
{
    ProfilingImpl *selected[2];
    Selected(selected);
    for (ProfilingImpl *impl : selected)
        if (impl != nullptr)
            impl->Save();
}

void Profiling::ExpandPlaceholders(StringBase<char> &text) const
{
    // Entries are applied in container order, so a text inserted by one entry may contain a
    // placeholder that a later entry expands.
    for (const auto &entry : placeholders)
        ReplaceAll(text, entry.first, entry.second);
}

bool Profiling::CollapsePlaceholders(StringBase<char> &text) const
{
    bool found = false;
    // Reverse order undoes the expansion. With %A% for "%B%/x" followed by %B% for "/opt",
    // "/opt/x" first becomes "%B%/x" and then "%A%".
    for (auto entry = placeholders.rbegin(); entry != placeholders.rend(); ++entry)
        if (ReplaceAll(text, entry->second, entry->first))
            found = true;
    return found;
}

// Asks the write target, not Holder: with both scopes selected, a key present only in system is
// not found here. Without a target, out keeps its content.
void Profiling::ReadString(const StringBase<char> &key, FileString &out)
{
    ProfilingImpl *target = Target();
    if (target == nullptr)
        return;
    target->ReadString(key, out);
    ExpandPlaceholders(out);
}

void Profiling::WriteDefaultString(const StringBase<char> &key, const StringBase<char> &value)
{
    ProfilingImpl *target = Target();
    if (target == nullptr)
        return;
    // Collapsing works on a copy, so the caller's text stays expanded while the profile stores
    // placeholders.
    StringBase<char> collapsed(value);
    CollapsePlaceholders(collapsed);
    target->WriteString(key, collapsed);
}

// On entry value holds the default. A stored value replaces it; otherwise it stays and, if
// writeDefaults is set, is written to the target.
void Profiling::ReadStringOrDefault(const StringBase<char> &key, FileString &value)
{
    if (ProfilingImpl *holder = Holder(key)) {
        holder->ReadString(key, value);
        ExpandPlaceholders(value);
    } else if (writeDefaults) {
        WriteDefaultString(key, value);
    }
}

unsigned long Profiling::ReadUInt(
    const StringBase<char> &key, unsigned long defaultValue, unsigned long maximum)
{
    unsigned long value = defaultValue;
    if (ProfilingImpl *holder = Holder(key)) {
        value = holder->ReadUInt(key);
    } else if (writeDefaults) {
        // The 64-bit writer: a default above 32 bits must not come back cut.
        if (ProfilingImpl *target = Target())
            target->WriteULong(key, defaultValue);
    }
    // The default is checked like a stored value, so one above maximum throws as well.
    CheckRange(value, maximum);
    return value;
}

// Unlike ReadUInt, a missing key throws 1147 and nothing is written to the profile.
unsigned long Profiling::ReadRequiredUInt(const StringBase<char> &key, unsigned long maximum)
{
    ProfilingImpl *holder = Holder(key);
    if (holder == nullptr)
        throw Exception(1147);
    unsigned long value = holder->ReadUInt(key);
    CheckRange(value, maximum);
    return value;
}

void Profiling::ReadUIntList(const StringBase<char> &key, UIntList &out)
{
    ProfilingImpl *holder = Holder(key);
    // The exception leaves out untouched, so a missing list cannot be mistaken for an empty one.
    if (holder == nullptr)
        throw Exception(1147);
    holder->ReadUIntList(key, out);
}

void Profiling::WriteUInt(const StringBase<char> &key, uint32_t value)
{
    if (ProfilingImpl *target = Target())
        target->WriteUInt(key, value);
}

void Profiling::WriteUIntList(const StringBase<char> &key, const UIntList &values)
{
    if (ProfilingImpl *target = Target())
        target->WriteUIntList(key, values);
}

void Profiling::WriteValueList(const TextList &entries)
{
    if (ProfilingImpl *target = Target())
        target->WriteValueList(entries);
}

bool Profiling::ValueExists(const StringBase<char> &key)
{
    return Holder(key) != nullptr;
}

bool Profiling::TopicExists()
{
    ProfilingImpl *selected[2];
    Selected(selected);
    for (ProfilingImpl *impl : selected)
        if (impl != nullptr && impl->TopicExists())
            return true;
    return false;
}

void Profiling::ListTopics(TextList &out)
{
    // Cleared first, so a missing target gives an empty list. Topics of the two scopes are not
    // merged.
    out.clear();
    if (ProfilingImpl *target = Target())
        target->ListTopics(out);
}

// Goes by which implementation exists, not by scopes. The static empty string gives the returned
// reference something lasting to refer to when there is none.
const StringBase<char> &Profiling::GetTopic() const
{
    if (user != nullptr)
        return user->GetTopic();
    if (system != nullptr)
        return system->GetTopic();
    static const StringBase<char> none;
    return none;
}

Topic *Profiling::OpenSubTopicView(const StringBase<char> &name)
{
    ProfilingImpl *impl = scopes == 3 ? user : SystemSide();
    return impl != nullptr ? impl->OpenSubTopicView(name) : nullptr;
}

} // namespace vrn
