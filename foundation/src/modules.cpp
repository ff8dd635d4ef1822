// Loaded objects, the process record and the message search across the
// loaded modules that export the message-text provider.
#include "vrn/modules.h"

#include <climits>
#include <dlfcn.h>
#include <link.h>
#include <memory>

namespace vrn {

namespace {

Process *gProcess = nullptr;

const char kProviderName[] = "VrnLoadStringFromResource";

// The registry's lookup asks the loaded modules through this search, and
// ShutDown releases the process record as its last step.
struct Hooks {
    Hooks()
    {
        SetMessageSearch(SearchLoadedModules);
        SetProcessRelease(Process::Release);
    }
} gHooks;
const unsigned int kFirstSize = 256;

// Deletes the objects of a search's list, however the search ends.
struct LibraryList {
    std::vector<SharedLibrary *> items;
    LibraryList() = default;
    LibraryList(const LibraryList &) = delete;
    LibraryList &operator=(const LibraryList &) = delete;
    ~LibraryList()
    {
        for (SharedLibrary *lib : items)
            delete lib;
    }
};

// Takes at most the bytes the provider said it wrote and stops at a NUL.
void TakeText(const unsigned char *data, unsigned int length, StringBase<char> &text)
{
    const char *chars = reinterpret_cast<const char *>(data);
    text.assign(chars, strnlen(chars, length));
}

// Asks one provider. The buffer is cleared and no byte beyond what the
// provider reported (and the block holds) is read.
bool AskProvider(MessageProvider provider, int number, StringBase<char> &text)
{
    TBuffer<unsigned char> buffer(kFirstSize);
    std::memset(buffer.GetData(), 0, kFirstSize);
    unsigned int length = provider(number, kFirstSize, reinterpret_cast<char *>(buffer.GetData()));
    if (length == 0)
        return false;
    if (length < kFirstSize) {
        TakeText(buffer.GetData(), length, text);
        return true;
    }
    if (length == UINT_MAX)
        return false;
    const unsigned int size = length + 1;
    buffer.SetLength(size);
    std::memset(buffer.GetData(), 0, size);
    unsigned int second = provider(number, size, reinterpret_cast<char *>(buffer.GetData()));
    // 0: the text is gone; size or more: it grew and nothing was written.
    if (second == 0 || second >= size)
        return false;
    TakeText(buffer.GetData(), second, text);
    return true;
}

} // namespace

// --- SharedLibrary ---

SharedLibrary::SharedLibrary() : handle(nullptr)
{
}

SharedLibrary::~SharedLibrary()
{
    Close();
}

bool SharedLibrary::Open(const StringBase<char> &name, bool addExtension)
{
    Close();
    path = name;
    if (addExtension)
        path.SetExtension(StringBase<char>("so"));
    if (path.IsFile())
        path.MakeAbsolute();
    handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_GLOBAL);
    return handle != nullptr;
}

bool SharedLibrary::Reopen(const StringBase<char> &loadedPath)
{
    Close();
    path = loadedPath;
    // NOLOAD without GLOBAL: a reference on what is loaded, nothing more, so
    // objects loaded locally stay local.
    handle = dlopen(path.empty() ? nullptr : path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    return handle != nullptr;
}

void *SharedLibrary::GetSymbol(const StringBase<char> &name) const
{
    // An object that is not open has no symbols; the null handle would
    // search the global scope instead.
    if (handle == nullptr)
        return nullptr;
    return dlsym(handle, name.c_str());
}

bool SharedLibrary::Defines(void *symbol) const
{
    if (handle == nullptr || symbol == nullptr)
        return false;
    struct link_map *own = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr)
        return false;
    Dl_info info;
    struct link_map *found = nullptr;
    if (dladdr1(symbol, &info, reinterpret_cast<void **>(&found), RTLD_DL_LINKMAP) == 0)
        return false;
    return found == own;
}

void SharedLibrary::Close()
{
    if (handle != nullptr && dlclose(handle) == 0)
        handle = nullptr;
}

void SharedLibrary::LoadStrings()
{
    MessageMapEntry entry =
        reinterpret_cast<MessageMapEntry>(GetSymbol(StringBase<char>("GetStrings")));
    if (entry == nullptr)
        return;
    // A module that hands over no map has no texts to give.
    if (const MessageMap *texts = entry())
        MergeMessages(*texts);
}

// --- Process ---

Process *Process::Get()
{
    if (gProcess == nullptr)
        gProcess = new Process;
    return gProcess;
}

void Process::Release()
{
    if (gProcess != nullptr) {
        Process *record = gProcess;
        gProcess = nullptr;
        delete record;
    }
}

bool Process::GetLoadedLibraries(std::vector<SharedLibrary *> &list) const
{
    if (this != gProcess)
        return false;
    list.clear();
    void *self = dlopen(nullptr, RTLD_NOW);
    if (self == nullptr)
        return false;
    struct link_map *entry = nullptr;
    int failed = dlinfo(self, RTLD_DI_LINKMAP, &entry);
    dlclose(self);
    if (failed != 0)
        return false;
    for (; entry != nullptr; entry = entry->l_next) {
        std::unique_ptr<SharedLibrary> lib(new SharedLibrary);
        // An entry that does not open is listed all the same, without a handle.
        lib->Reopen(StringBase<char>(entry->l_name != nullptr ? entry->l_name : ""));
        list.push_back(nullptr);
        list.back() = lib.release();
    }
    return true;
}

// --- the search ---

bool SearchLoadedModules(int number, StringBase<char> &out)
{
    try {
        LibraryList libraries;
        if (Process::Get()->GetLoadedLibraries(libraries.items)) {
            const StringBase<char> name(kProviderName);
            for (SharedLibrary *lib : libraries.items) {
                void *symbol = lib->GetSymbol(name);
                // A provider found through an object's dependencies is asked
                // at its own place in the load order, and only there.
                if (symbol == nullptr || !lib->Defines(symbol))
                    continue;
                MessageProvider provider = reinterpret_cast<MessageProvider>(symbol);
                StringBase<char> text;
                if (AskProvider(provider, number, text)) {
                    out = text;
                    return true;
                }
            }
        }
    } catch (...) {
        // The search runs inside what(): nothing may leave it.
    }
    out.clear();
    return false;
}

} // namespace vrn
