// vrn: dynamically loaded objects, the process record and the message search
// across loaded modules.
#ifndef VRN_MODULES_H
#define VRN_MODULES_H

#include "vrn/core.h"
#include "vrn/filestring.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace vrn {

// A growable block that the buffer owns.
template<typename T> class TBuffer {
public:
    explicit TBuffer(uint64_t n = 0) : data(nullptr), length(0), capacity(0) { SetLength(n); }
    virtual ~TBuffer() { std::free(data); }
    TBuffer(const TBuffer &) = delete;
    TBuffer &operator=(const TBuffer &) = delete;

    // Growing allocates exactly n elements and keeps those in use; shrinking
    // only changes the length.
    void SetLength(uint64_t n)
    {
        if (n <= capacity) {
            length = n;
            return;
        }
        T *block = static_cast<T *>(std::malloc(n * sizeof(T)));
        if (block == nullptr)
            throw std::bad_alloc();
        if (length != 0)
            std::memcpy(block, data, length * sizeof(T));
        std::free(data);
        data = block;
        length = capacity = n;
    }

    T *GetData() { return length != 0 ? data : nullptr; }
    const T *GetData() const { return length != 0 ? data : nullptr; }
    uint64_t GetLength() const { return length; }
    uint64_t GetCapacity() const { return capacity; }

private:
    T *data;
    uint64_t length;
    uint64_t capacity;
};

bool SearchLoadedModules(int number, StringBase<char> &out);

// One dynamically loaded object.
class SharedLibrary {
public:
    SharedLibrary();
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    // Loads the object (RTLD_LAZY | RTLD_GLOBAL); with addExtension the
    // extension becomes "so". An existing file is resolved with MakeAbsolute
    // first, whose FileException leaves this call.
    bool Open(const StringBase<char> &path, bool addExtension);
    // The address of the named symbol; null when not found or not open.
    void *GetSymbol(const StringBase<char> &name) const;
    bool IsOpen() const { return handle != nullptr; }
    // Closes a held handle; it stays held when dlclose fails.
    void Close();
    const FileString &GetPath() const { return path; }
    // Merges the texts of the held language module (its GetStrings entry)
    // into the registry; nothing when it has no such entry or gives no map.
    void LoadStrings();

private:
    friend class Process;
    friend bool SearchLoadedModules(int number, StringBase<char> &out);
    // Whether the symbol's address lies in this object itself rather than
    // in one of its dependencies.
    bool Defines(void *symbol) const;
    // Takes another reference on an object that is already loaded; loads
    // nothing and changes no object's scope.
    bool Reopen(const StringBase<char> &loadedPath);

    FileString path;
    void *handle;
};

// The record of the running process.
class Process {
public:
    // The record, created on first use; never null.
    static Process *Get();
    // Deletes the record; ShutDown calls it last.
    static void Release();

    // Fills list with one new SharedLibrary per loaded object, in load order,
    // the program first; the caller owns them. False when this is not the
    // current record or the linker gives no list.
    bool GetLoadedLibraries(std::vector<SharedLibrary *> &list) const;

private:
    Process() {}
    ~Process() {}
};

// The provider every module built on the library exports:
// (number, size, buffer) -> 0 when unknown, else the text's length; the text
// and its NUL are in buffer only when that length is below size.
typedef unsigned int (*MessageProvider)(int number, unsigned int size, char *buffer);

// Asks every loaded object that exports VrnLoadStringFromResource, in load
// order; the first text wins. Empties out and returns false on a miss.
// Never throws.
bool SearchLoadedModules(int number, StringBase<char> &out);

} // namespace vrn

#endif
