// Automatic initialisers, singletons, critical sections and the process shut-down.
#ifndef VRN_INIT_H
#define VRN_INIT_H

#include <atomic>
#include <cstddef>

namespace vrn {

// Base of every automatic initialiser. Initialisers are registered during static
// initialisation, started by InitAll and ended (and deleted) by ShutDown.
class AutoInitBase {
public:
    virtual ~AutoInitBase() {}
    // Creates what the initialiser stands for; does nothing while it holds it.
    virtual void Init() = 0;
    // Frees it.
    virtual void Exit() = 0;

    // Runs Init of every registered initialiser in registration order; always true.
    static bool InitAll();
    // Appends an initialiser to the process-wide list (the list takes it over).
    static void Register(AutoInitBase *initialiser);
    // Number of registered initialisers (0 when there is no list).
    static std::size_t Count();
};

// The type of the object that AutoInit<Tag> creates: Tag itself unless a tag says otherwise
// (specialise this for a tag whose object has another type).
template<class Tag> struct AutoInitObject {
    typedef Tag Type;
};

// One automatic initialiser per tag. The static object only registers a fresh heap
// instance; the listed instance creates the object in Init and deletes it in Exit.
// A tag may specialise Init and Exit (declare the specialisations in its header).
//
// Usage: static vrn::AutoInit<MyTag> s_myInit;
template<class Tag> class AutoInit : public AutoInitBase {
public:
    typedef typename AutoInitObject<Tag>::Type Object;

    // The registering constructor of the static object.
    AutoInit() : object(nullptr) { Register(new AutoInit(Listed())); }
    ~AutoInit() override {}

    void Init() override;
    void Exit() override;

    // The object that Init created, null before Init and after Exit.
    Object *Get() const { return object; }

protected:
    struct Listed {};
    // The listed instance: registers nothing.
    explicit AutoInit(Listed) : object(nullptr) {}

    Object *object;

private:
    AutoInit(const AutoInit &) = delete;
    AutoInit &operator=(const AutoInit &) = delete;
};

template<class Tag> void AutoInit<Tag>::Init()
{
    if (!object)
        object = new Object;
}

template<class Tag> void AutoInit<Tag>::Exit()
{
    delete object;
    object = nullptr;
}

// Base of process-wide objects that ShutDown deletes, last created first. The
// destructor does not unregister: only ShutDown deletes singletons.
class Singleton {
public:
    Singleton();
    virtual ~Singleton() {}
    // Number of registered singletons (0 when there is no list).
    static std::size_t Count();

private:
    Singleton(const Singleton &) = delete;
    Singleton &operator=(const Singleton &) = delete;
};

// Holds one process-wide object for ShutDown. When given the process-wide pointer
// that publishes the object, it clears that pointer too, so that the next accessor
// call creates the object afresh instead of reaching a freed one.
template<class T> class TSingleton : public Singleton {
public:
    explicit TSingleton(T *held, T **published = nullptr)
        : object(held), publishedPointer(published)
    {
    }
    ~TSingleton() override
    {
        if (publishedPointer && *publishedPointer == object)
            *publishedPointer = nullptr;
        delete object;
        object = nullptr;
    }
    T *Get() const { return object; }

private:
    T *object;
    T **publishedPointer;
};

// A plain (non-recursive) mutex. The constructor is constant, so a static section
// is usable during static initialisation; the mutex comes with the first lock and is
// never replaced. When it cannot be allocated the section locks nothing.
class CriticalSection {
public:
    constexpr CriticalSection() noexcept : handle(nullptr) {}
    ~CriticalSection();

    void Lock();
    void Unlock();
    // Whether the section holds a mutex (false before the first lock or when the
    // allocation failed).
    bool HasMutex() const { return NativeHandle() != nullptr; }
    // The platform mutex, for checks; null when there is none.
    const void *NativeHandle() const;

private:
    struct Handle;
    Handle *Acquire();

    CriticalSection(const CriticalSection &) = delete;
    CriticalSection &operator=(const CriticalSection &) = delete;

    std::atomic<Handle *> handle;
};

// Scope lock over a critical section.
class AutoLock {
public:
    explicit AutoLock(CriticalSection &section) : locked(section) { locked.Lock(); }
    ~AutoLock() { locked.Unlock(); }

private:
    AutoLock(const AutoLock &) = delete;
    AutoLock &operator=(const AutoLock &) = delete;

    CriticalSection &locked;
};

// Ends the process-wide objects: initialisers (last registered first), singletons
// (last created first), the process console, then the process record. A second call
// does nothing.
void ShutDown();

// The last step of ShutDown: releases the process record. Installed by the side that
// owns the record (null: nothing to release).
typedef void (*ShutDownStep)();
void SetProcessRelease(ShutDownStep release);

} // namespace vrn

#endif
