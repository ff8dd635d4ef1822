// vrn: the profile facade that programs and modules read and write their
// profiles through.
#ifndef VRN_PROFILING_H
#define VRN_PROFILING_H

#include "vrn/core.h"
#include "vrn/filestring.h"
#include "vrn/profiling_impl.h"

#include <cstdint>
#include <map>

namespace vrn {

// Holds up to two profile implementations, the user scope and the system
// scope, and forwards each call to the scopes that the selector names:
// 1 both, 2 the system scope, 3 the user scope; any other selector makes the
// forwarding operations do nothing (or answer false). An operation that
// needs a scope that was never created (no SetScope or Load before it)
// treats that scope as empty and absent.
class Profiling {
public:
    typedef std::map<StringBase<char>, StringBase<char>> PlaceholderMap;

    // Scope numbers told to the implementations.
    enum {
        UserScopeNumber = 3,
        SystemScopeNumber = 2
    };

    Profiling();
    virtual ~Profiling();
    Profiling(const Profiling &) = delete;
    Profiling &operator=(const Profiling &) = delete;

    // Set-up.
    void SetMode(int value) { mode = value; }
    int GetMode() const { return mode; }
    // Stores the selector and creates the scopes it names; a factory failure
    // propagates with the selector already stored.
    void SetScope(int selector);
    int GetScope() const { return scopes; }
    void SetProductFolder(const StringBase<char> &name);
    void SetProfileName(const StringBase<char> &name);
    void SetTopic(const StringBase<char> &name);
    // 0 "CurrentVersion", 1 the implementation's default version, 2 none.
    void SetVersionKey(int kind);
    void Load(const char *path);
    void Save();
    const FileString &GetLoadPath() const { return loadPath; }

    // Whether a read of a missing key with a default writes the default.
    void SetWriteDefaults(bool value) { writeDefaults = value; }
    bool GetWriteDefaults() const { return writeDefaults; }

    // Reading and writing.
    void ReadString(const StringBase<char> &key, FileString &out);
    void ReadStringOrDefault(const StringBase<char> &key, FileString &value);
    unsigned long ReadUInt(
        const StringBase<char> &key, unsigned long defaultValue, unsigned long maximum);
    unsigned long ReadRequiredUInt(const StringBase<char> &key, unsigned long maximum);
    void ReadUIntList(const StringBase<char> &key, UIntList &out);
    void WriteUInt(const StringBase<char> &key, uint32_t value);
    void WriteUIntList(const StringBase<char> &key, const UIntList &values);
    void WriteValueList(const TextList &entries);
    // value with its replacement texts turned back into placeholder names,
    // written into the target scope; value itself is not changed.
    void WriteDefaultString(const StringBase<char> &key, const StringBase<char> &value);
    bool ValueExists(const StringBase<char> &key);
    bool TopicExists();
    void ListTopics(TextList &out);
    // The user scope's topic, else the system scope's, else an empty text.
    const StringBase<char> &GetTopic() const;
    // The user scope's view for selector 3, the system scope's otherwise;
    // the implementation owns it. Null when that scope does not exist.
    virtual Topic *OpenSubTopicView(const StringBase<char> &name);

    // Placeholders: name -> replacement text, applied to the texts read.
    PlaceholderMap &Placeholders() { return placeholders; }
    const PlaceholderMap &Placeholders() const { return placeholders; }
    // Replaces every placeholder name in text by its replacement text.
    void ExpandPlaceholders(StringBase<char> &text) const;
    // The reverse; true when at least one replacement text occurred.
    bool CollapsePlaceholders(StringBase<char> &text) const;

    // The implementations (null until created); owned by the facade.
    ProfilingImpl *UserScope() const { return user; }
    ProfilingImpl *SystemScope() const { return system; }

private:
    // The scope that single-scope operations act on: user for 1 and 3,
    // system for 2, null otherwise or when it does not exist.
    ProfilingImpl *Target() const;
    // The implementation that the system scope's reads, writes and saves
    // reach: the user scope's while both name one file, so that what is
    // written through either reaches that file.
    ProfilingImpl *SystemSide() const;
    // The selected scopes' own implementations in fan-out order (user
    // first); null entries for scopes not selected or not created.
    void Own(ProfilingImpl *(&out)[2]) const;
    // ... with the system scope as SystemSide gives it, and a null second
    // entry when it is the first.
    void Selected(ProfilingImpl *(&out)[2]) const;
    // Calls fn with each selected scope's own implementation that exists,
    // the user scope first (the set-up of paths, topics and version keys).
    template<class Fn> void ForSelected(Fn fn) const
    {
        ProfilingImpl *selected[2];
        Own(selected);
        for (ProfilingImpl *impl : selected)
            if (impl != nullptr)
                fn(impl);
    }
    // The first selected scope that holds key, or null.
    ProfilingImpl *Holder(const StringBase<char> &key) const;
    ProfilingImpl *CreateScope(int number);

    ProfilingImpl *user;
    ProfilingImpl *system;
    int mode;
    int scopes;
    bool writeDefaults;
    FileString loadPath;
    PlaceholderMap placeholders;
};

} // namespace vrn

#endif
