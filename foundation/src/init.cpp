// Automatic initialisers, singletons, critical sections and the process shut-down.
#include "vrn/init.h"

#include <pthread.h>

#include <new>
#include <vector>

#include "vrn/console.h"
#include "vrn/system.h"

namespace vrn {

namespace {

// Registration happens during static initialisation, from any object file, so the
// lists are reached through constant-initialised pointers and created on first use.
std::vector<AutoInitBase *> *initialisers = nullptr;
std::vector<Singleton *> *singletons = nullptr;
ShutDownStep processRelease = nullptr;

// The library's own initialisers, in their start order: the console first, system
// information last. They sit here because every program that starts and ends its
// initialisers links this file.
AutoInit<ConsoleStreamBuf> consoleInit;
AutoInit<SystemInfoImpl> systemInfoInit;

} // namespace

bool AutoInitBase::InitAll()
{
    if (!initialisers)
        return true;
    // Index loop: an Init may register further initialisers.
    for (std::size_t i = 0; i < initialisers->size(); ++i)
        (*initialisers)[i]->Init();
    return true;
}

void AutoInitBase::Register(AutoInitBase *initialiser)
{
    if (!initialisers)
        initialisers = new std::vector<AutoInitBase *>;
    initialisers->push_back(initialiser);
}

std::size_t AutoInitBase::Count()
{
    return initialisers ? initialisers->size() : 0;
}

Singleton::Singleton()
{
    if (!singletons)
        singletons = new std::vector<Singleton *>;
    singletons->push_back(this);
}

std::size_t Singleton::Count()
{
    return singletons ? singletons->size() : 0;
}

void SetProcessRelease(ShutDownStep release)
{
    processRelease = release;
}

void ShutDown()
{
    if (initialisers) {
        // Detach first: an Exit that registers anew starts a fresh list.
        std::vector<AutoInitBase *> *list = initialisers;
        initialisers = nullptr;
        for (std::size_t i = list->size(); i-- > 0;) {
            (*list)[i]->Exit();
            delete (*list)[i];
        }
        delete list;
    }
    if (singletons) {
        // Deleting a singleton may create another (an accessor used in a destructor);
        // that one goes to a fresh list and is ended by the next shut-down.
        std::vector<Singleton *> *list = singletons;
        singletons = nullptr;
        for (std::size_t i = list->size(); i-- > 0;)
            delete (*list)[i];
        delete list;
    }
    Console::Release();
    if (processRelease)
        processRelease();
}

struct CriticalSection::Handle {
    pthread_mutex_t mutex;
};

namespace {
// Marks a section whose mutex could not be allocated: it locks nothing, and stays so,
// so that an unlock never reaches a mutex that the matching lock did not take.
char noMutexCell;
} // namespace

CriticalSection::Handle *CriticalSection::Acquire()
{
    Handle *h = handle.load(std::memory_order_acquire);
    if (h)
        return h;
    Handle *fresh = new (std::nothrow) Handle;
    if (fresh && pthread_mutex_init(&fresh->mutex, nullptr) != 0) {
        delete fresh;
        fresh = nullptr;
    }
    Handle *created = fresh ? fresh : reinterpret_cast<Handle *>(&noMutexCell);
    // Never replace a live handle: whoever came first keeps it.
    if (handle.compare_exchange_strong(h, created, std::memory_order_acq_rel)) {
        return created;
    }
    if (fresh) {
        pthread_mutex_destroy(&fresh->mutex);
        delete fresh;
    }
    return h;
}

void CriticalSection::Lock()
{
    Handle *h = Acquire();
    if (h != reinterpret_cast<Handle *>(&noMutexCell))
        pthread_mutex_lock(&h->mutex);
}

void CriticalSection::Unlock()
{
    Handle *h = handle.load(std::memory_order_acquire);
    if (h && h != reinterpret_cast<Handle *>(&noMutexCell))
        pthread_mutex_unlock(&h->mutex);
}

const void *CriticalSection::NativeHandle() const
{
    Handle *h = handle.load(std::memory_order_acquire);
    if (!h || h == reinterpret_cast<Handle *>(&noMutexCell))
        return nullptr;
    return &h->mutex;
}

CriticalSection::~CriticalSection()
{
    Handle *h = handle.exchange(nullptr, std::memory_order_acq_rel);
    if (h && h != reinterpret_cast<Handle *>(&noMutexCell)) {
        pthread_mutex_destroy(&h->mutex);
        delete h;
    }
}

} // namespace vrn
