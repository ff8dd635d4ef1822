// Automatic initialisers, singletons, critical sections and the shut-down order.
#include <vrn>

#include <gtest/gtest.h>

#include "common/process.h"

#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> &Log()
{
    static std::vector<std::string> *log = new std::vector<std::string>;
    return *log;
}

// Tags whose objects record their life in the log.
template<int N> struct Traced {
    Traced() { Log().push_back("create" + std::to_string(N)); }
    ~Traced() { Log().push_back("delete" + std::to_string(N)); }
};

// A static section locked from a dynamic initialiser that runs before the section's
// own definition in this file.
extern vrn::CriticalSection lateSection;
const void *mutexSeenEarly = nullptr;
bool lockedEarly = false;
struct EarlyLocker {
    EarlyLocker()
    {
        vrn::AutoLock lock(lateSection);
        mutexSeenEarly = lateSection.NativeHandle();
        lockedEarly = true;
    }
} earlyLocker;

} // namespace

namespace {
vrn::CriticalSection lateSection;

vrn::AutoInit<Traced<1>> init1;
vrn::AutoInit<Traced<2>> init2;
vrn::AutoInit<Traced<3>> init3;
vrn::AutoInit<Traced<4>> init4;

struct TracedSingleton : vrn::Singleton {
    explicit TracedSingleton(int n) : number(n) {}
    ~TracedSingleton() override { Log().push_back("singleton" + std::to_string(number)); }
    int number;
};

std::vector<std::string> Take()
{
    std::vector<std::string> out;
    out.swap(Log());
    return out;
}
} // namespace

// The shut-down ends the static initialisers for good: this case and the
// next run in fresh processes of their own.
TEST(AutoInit, StartsInRegistrationOrderAndEndsInReverse)
{
    if (!testcommon::InFreshProcess())
        return;
    // The static objects registered fresh instances (beside the library's own);
    // nothing ran yet.
    EXPECT_GE(vrn::AutoInitBase::Count(), 4u);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(vrn::AutoInitBase::InitAll());
    EXPECT_EQ(Take(), (std::vector<std::string> {"create1", "create2", "create3", "create4"}));
    // A second run creates nothing new.
    EXPECT_TRUE(vrn::AutoInitBase::InitAll());
    EXPECT_TRUE(Take().empty());
    // The static objects themselves never hold anything.
    EXPECT_EQ(init1.Get(), nullptr);
    vrn::ShutDown();
    EXPECT_EQ(Take(), (std::vector<std::string> {"delete4", "delete3", "delete2", "delete1"}));
    EXPECT_EQ(vrn::AutoInitBase::Count(), 0u);
    // A second shut-down finds nothing; InitAll without a list is true.
    vrn::ShutDown();
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(vrn::AutoInitBase::InitAll());
    EXPECT_TRUE(Take().empty());
}

TEST(AutoInit, ShutDownBeforeInitAllFreesNothing)
{
    vrn::ShutDown();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(vrn::AutoInitBase::Count(), 0u);
}

TEST(Singleton, DeletedLastCreatedFirstByShutDown)
{
    if (!testcommon::InFreshProcess())
        return;
    new TracedSingleton(1);
    new TracedSingleton(2);
    new TracedSingleton(3);
    EXPECT_EQ(vrn::Singleton::Count(), 3u);
    vrn::AutoInitBase::InitAll();
    Take();
    vrn::ShutDown();
    const std::vector<std::string> log = Take();
    // Initialisers end first, then the singletons, newest first.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(log.begin() + 4, log.end()),
        (std::vector<std::string> {"singleton3", "singleton2", "singleton1"}));
    EXPECT_EQ(vrn::Singleton::Count(), 0u);
}

TEST(Singleton, HolderClearsThePublishedPointer)
{
    static Traced<7> *published = nullptr;
    published = new Traced<7>;
    new vrn::TSingleton<Traced<7>>(published, &published);
    // A holder that does not publish leaves other pointers alone.
    Traced<8> *other = new Traced<8>;
    Traced<8> *copy = other;
    new vrn::TSingleton<Traced<8>>(other);
    Take();
    vrn::ShutDown();
    EXPECT_EQ(published, nullptr);
    EXPECT_EQ(copy, other);
    EXPECT_EQ(Take(), (std::vector<std::string> {"delete8", "delete7"}));
}

TEST(CriticalSection, LockedBeforeItsConstructorRanKeepsItsMutex)
{
    EXPECT_TRUE(lockedEarly);
    ASSERT_NE(mutexSeenEarly, nullptr);
    EXPECT_EQ(lateSection.NativeHandle(), mutexSeenEarly);
    vrn::AutoLock lock(lateSection); // unlocked by the early scope, so this does not block
    EXPECT_EQ(lateSection.NativeHandle(), mutexSeenEarly);
}

TEST(CriticalSection, SerialisesThreads)
{
    vrn::CriticalSection section;
    EXPECT_FALSE(section.HasMutex());
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                vrn::AutoLock lock(section);
                ++counter;
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_TRUE(section.HasMutex());
}
