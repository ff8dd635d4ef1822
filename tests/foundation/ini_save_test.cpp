// Profile saves keep the file what it was: the file its links end in, its
// own write right, owner, group, rights, ACL and other attributes, its other
// names, its mount; the process's umask; other savers' temporary files and
// the user's own files. Where a new file would not be the old one, the old
// one is written in place. The savers are root and an unprivileged user
// when the tests run as root, else the user running them.
#include "ini_helpers.h"

#include "common/process.h"
#include "common/scratch.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using vrn::FileString;
using vrn::ProfilingIni;

constexpr uid_t kUser = 41001, kOther = 41002, kAclUser = 41003;
constexpr gid_t kUserGroup = 41001, kSharedGroup = 41500;

struct Saver {
    const char *name;
    uid_t uid;
    gid_t gid;
    gid_t shared; // a further group the saver belongs to, 0 for none
};

// Root and an unprivileged user of kSharedGroup when the tests run as root,
// else the user running them (with a further group when they have one).
std::vector<Saver> Savers()
{
    if (geteuid() == 0)
        return {{"root", 0, 0, 0}, {"user", kUser, kUserGroup, kSharedGroup}};
    gid_t groups[64];
    const int n = getgroups(64, groups);
    gid_t shared = 0;
    for (int i = 0; i < n; ++i)
        if (groups[i] != getegid())
            shared = groups[i];
    return {{"user", geteuid(), getegid(), shared}};
}

bool IsRoot()
{
    return geteuid() == 0;
}

// A message number as a child's exit code: 0 for none, 1 to 99 for 1001 to
// 1099, 100 for any other exception.
int ExitCodeOf(int64_t message)
{
    return message == 0 ? 0 : (message > 1000 && message < 1100 ? int(message - 1000) : 100);
}

struct Status {
    struct stat st {};
    bool ok = false;
};

Status StatOf(const std::string &path, bool follow = true)
{
    Status s;
    s.ok = (follow ? stat(path.c_str(), &s.st) : lstat(path.c_str(), &s.st)) == 0;
    return s;
}

std::string Attribute(const std::string &path, const char *name)
{
    char value[512];
    const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(n));
}

// An access ACL in the system's stored form: its entries (tag, rights, id).
std::string AclBytes(std::initializer_list<std::tuple<uint16_t, uint16_t, uint32_t>> entries)
{
    std::string bytes;
    auto put = [&bytes](
                   const void *p, std::size_t n) { bytes.append(static_cast<const char *>(p), n); };
    const uint32_t version = 2;
    put(&version, 4);
    for (const auto &[tag, rights, id] : entries) {
        put(&tag, 2);
        put(&rights, 2);
        put(&id, 4);
    }
    return bytes;
}

constexpr uint16_t kUserObj = 0x01, kNamedUser = 0x02, kGroupObj = 0x04, kMask = 0x10,
                   kOtherEntry = 0x20;
constexpr uint32_t kNoId = 0xFFFFFFFF;

class IniSave : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(chmod(dir.c_str(), 0755), 0); }
    std::string At(const std::string &name) const { return scratch.Path(name); }
    void Put(const std::string &name, const std::string &bytes) const
    {
        scratch.Write(name, bytes);
    }
    std::string Get(const std::string &name) const { return scratch.Read(name); }

    // A folder for who, theirs and open to be looked into.
    std::string FolderFor(const Saver &who, const std::string &name, mode_t mode = 0755)
    {
        const std::string folder = At(name);
        EXPECT_EQ(mkdir(folder.c_str(), mode), 0);
        EXPECT_EQ(chmod(folder.c_str(), mode), 0);
        if (IsRoot()) {
            EXPECT_EQ(chown(folder.c_str(), who.uid, who.gid), 0);
        }
        return folder;
    }
    // The state folder where who's saves keep their journals.
    std::string StateOf(const Saver &who) const { return At(std::string("state-") + who.name); }
    // The journals left in who's state folder.
    std::vector<std::string> JournalsOf(const Saver &who) const
    {
        return FolderNames(StateOf(who) + "/vrn");
    }

    // Runs body in a child as who (their groups, their state folder, no
    // runtime folder) and returns its exit code.
    template<class F> int As(const Saver &who, F body)
    {
        const std::string state = StateOf(who);
        if (!StatOf(state).ok) {
            EXPECT_EQ(mkdir(state.c_str(), 0700), 0);
            if (IsRoot()) {
                EXPECT_EQ(chown(state.c_str(), who.uid, who.gid), 0);
            }
        }
        return InChild([&] {
            if (IsRoot() && who.uid != 0) {
                const gid_t groups[] = {who.gid, who.shared};
                if (setgroups(who.shared ? 2 : 1, groups) != 0 ||
                    setresgid(who.gid, who.gid, who.gid) != 0 ||
                    setresuid(who.uid, who.uid, who.uid) != 0)
                    return 98;
            }
            setenv("XDG_STATE_HOME", state.c_str(), 1);
            unsetenv("XDG_RUNTIME_DIR");
            return body();
        });
    }

    // Loads path, sets key in topic A to value, saves: the exit code of the
    // message number thrown (ExitCodeOf), or 0.
    static int Save(const std::string &path, const std::string &value, const char *key = "x")
    {
        ProfilingIni p;
        p.Load(FileString(path.c_str()));
        p.SetTopic("A");
        p.WriteString(key, value);
        return ExitCodeOf(ThrownNumber([&] { p.Save(); }));
    }

    testcommon::ScratchFolder scratch {"ini_save_test"};
    const std::string dir = scratch.path();
    testcommon::ScopedEnv runtime {"XDG_RUNTIME_DIR", nullptr};
};

// A link is followed to the file it ends in, through chains and relative
// links, whether or not that file exists; where it cannot be made, the save
// fails and the link stays.
TEST_F(IniSave, LinksAreFollowedToTheFileTheyEndIn)
{
    ASSERT_EQ(mkdir(At("sub").c_str(), 0755), 0);
    Put("sub/real.ini", "[A]\nx=1\n");
    const struct {
        const char *link, *target;
    } links[] = {{"chain.ini", "relative.ini"}, {"relative.ini", "sub/real.ini"},
        {"dangling.ini", "sub/new.ini"}, {"broken.ini", "missing/new.ini"},
        {"loop1.ini", "loop2.ini"}, {"loop2.ini", "loop1.ini"}};
    for (const auto &l : links)
        ASSERT_EQ(symlink(l.target, At(l.link).c_str()), 0) << l.link;

    EXPECT_EQ(Save(At("chain.ini"), "2"), 0);
    EXPECT_EQ(Get("sub/real.ini"), "[A]\nx=2\n\n");
    EXPECT_EQ(Save(At("dangling.ini"), "3"), 0);
    EXPECT_EQ(Get("sub/new.ini"), "[A]\nx=3\n\n");
    EXPECT_EQ(Save(At("broken.ini"), "4"), ExitCodeOf(1006));
    EXPECT_FALSE(StatOf(At("missing")).ok);
    EXPECT_EQ(Save(At("loop1.ini"), "5"), ExitCodeOf(1006));

    for (const auto &l : links) {
        char target[256] = {};
        EXPECT_TRUE(S_ISLNK(StatOf(At(l.link), false).st.st_mode)) << l.link;
        EXPECT_EQ(
            readlink(At(l.link).c_str(), target, sizeof target - 1), ssize_t(std::strlen(l.target)))
            << l.link;
        EXPECT_STREQ(target, l.target);
    }
    EXPECT_EQ(FolderNames(dir),
        (std::vector<std::string> {"broken.ini", "chain.ini", "dangling.ini", "loop1.ini",
            "loop2.ini", "relative.ini", "sub"}));
    EXPECT_EQ(FolderNames(At("sub")), (std::vector<std::string> {"new.ini", "real.ini"}));
}

// A save replaces only a file that its saver could open for writing: neither
// their own read-only one nor another user's in a folder they may write.
TEST_F(IniSave, OnlyAFileTheSaverMayWriteIsSaved)
{
    for (const Saver &who : Savers()) {
        if (who.uid == 0)
            continue; // root may write any file
        SCOPED_TRACE(who.name);
        const std::string own = FolderFor(who, "own") + "/p.ini";
        Put("own/p.ini", "[A]\nx=1\n");
        if (IsRoot()) {
            ASSERT_EQ(chown(own.c_str(), who.uid, who.gid), 0);
        }
        ASSERT_EQ(chmod(own.c_str(), 0444), 0);
        EXPECT_EQ(As(who, [&] { return Save(own, "2"); }), ExitCodeOf(1006));
        EXPECT_EQ(Get("own/p.ini"), "[A]\nx=1\n");
        EXPECT_EQ(StatOf(own).st.st_mode & 07777, 0444u);

        if (!IsRoot())
            continue; // another user's file needs root to be made
        const std::string shared = At("shared");
        ASSERT_EQ(mkdir(shared.c_str(), 0775), 0);
        ASSERT_EQ(chown(shared.c_str(), 0, kSharedGroup), 0);
        ASSERT_EQ(chmod(shared.c_str(), 0775), 0);
        Put("shared/p.ini", "[A]\nx=1\n");
        ASSERT_EQ(chown((shared + "/p.ini").c_str(), kOther, kOther), 0);
        ASSERT_EQ(chmod((shared + "/p.ini").c_str(), 0644), 0);
        EXPECT_EQ(As(who, [&] { return Save(shared + "/p.ini", "2"); }), ExitCodeOf(1006));
        EXPECT_EQ(Get("shared/p.ini"), "[A]\nx=1\n");
        EXPECT_EQ(StatOf(shared + "/p.ini").st.st_uid, kOther);
        EXPECT_EQ(FolderNames(shared), std::vector<std::string> {"p.ini"});
    }
}

// A saved file keeps its owner, group, rights, ACL and extended attributes,
// whoever saves it; where a new file could not be given one of them, the old
// file is written in place.
TEST_F(IniSave, OwnerGroupRightsAndAttributesStay)
{
    const std::string acl = AclBytes({{kUserObj, 6, kNoId}, {kNamedUser, 6, kAclUser},
        {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOtherEntry, 0, kNoId}});
    for (const Saver &who : Savers()) {
        SCOPED_TRACE(who.name);
        const std::string folder = FolderFor(who, who.name);
        struct Case {
            const char *name;
            bool needsRoot;
            std::function<bool(const std::string &)> make; // false: not possible here
        } cases[] = {
            {"group.ini", !who.shared,
                [&](const std::string &f) {
                    return chown(f.c_str(), who.uid, who.shared) == 0 &&
                        chmod(f.c_str(), 0664) == 0;
                }},
            {"acl.ini", false,
                [&](const std::string &f) {
                    return chown(f.c_str(), who.uid, who.gid) == 0 &&
                        setxattr(f.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) ==
                        0 &&
                        setxattr(f.c_str(), "user.note", "kept", 4, 0) == 0;
                }},
            {"other.ini", true,
                [&](const std::string &f) {
                    return chown(f.c_str(), kOther, kOther) == 0 && chmod(f.c_str(), 0666) == 0;
                }},
            {"security.ini", true,
                [&](const std::string &f) {
                    return chown(f.c_str(), who.uid, who.gid) == 0 &&
                        setxattr(f.c_str(), "security.vrntest", "kept", 4, 0) == 0;
                }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            if (c.needsRoot && !IsRoot())
                continue;
            const std::string file = folder + "/" + c.name;
            Put(std::string(who.name) + "/" + c.name, "[A]\nx=1\n");
            ASSERT_EQ(chmod(file.c_str(), 0640), 0);
            if (!c.make(file)) {
                ADD_FAILURE() << "cannot make the file: " << std::strerror(errno);
                continue;
            }
            const Status before = StatOf(file);
            const std::string aclBefore = Attribute(file, "system.posix_acl_access");
            EXPECT_EQ(As(who, [&] { return Save(file, "2"); }), 0);
            const Status after = StatOf(file);
            EXPECT_EQ(Get(std::string(who.name) + "/" + c.name), "[A]\nx=2\n\n");
            EXPECT_EQ(after.st.st_uid, before.st.st_uid);
            EXPECT_EQ(after.st.st_gid, before.st.st_gid);
            EXPECT_EQ(after.st.st_mode, before.st.st_mode);
            EXPECT_EQ(Attribute(file, "system.posix_acl_access"), aclBefore);
            if (std::string(c.name) == "acl.ini") {
                EXPECT_EQ(aclBefore, acl);
                EXPECT_EQ(Attribute(file, "user.note"), "kept");
            }
            if (std::string(c.name) == "security.ini") {
                EXPECT_EQ(Attribute(file, "security.vrntest"), "kept");
            }
            // Not given to the new file: the old one was written in place.
            if (who.uid != 0 &&
                (c.name == std::string("other.ini") || c.name == std::string("security.ini"))) {
                EXPECT_EQ(after.st.st_ino, before.st.st_ino);
            }
        }
        EXPECT_EQ(JournalsOf(who), std::vector<std::string> {});
        // The user of the ACL entry may still write the file.
        if (IsRoot()) {
            const Saver aclUser {"acluser", kAclUser, kAclUser, 0};
            const std::string file = folder + "/acl.ini";
            EXPECT_EQ(As(aclUser, [&] { return access(file.c_str(), W_OK) == 0 ? 0 : 1; }), 0);
        }
    }
}

// Two names for one profile stay two names for one file.
TEST_F(IniSave, AFileWithSeveralNamesStaysOneFile)
{
    for (const Saver &who : Savers()) {
        SCOPED_TRACE(who.name);
        const std::string folder = FolderFor(who, who.name);
        Put(std::string(who.name) + "/p.ini", "[A]\nx=1\n");
        if (IsRoot()) {
            ASSERT_EQ(chown((folder + "/p.ini").c_str(), who.uid, who.gid), 0);
        }
        ASSERT_EQ(link((folder + "/p.ini").c_str(), (folder + "/q.ini").c_str()), 0);
        const Status before = StatOf(folder + "/p.ini");
        EXPECT_EQ(As(who, [&] { return Save(folder + "/p.ini", "2"); }), 0);
        EXPECT_EQ(Get(std::string(who.name) + "/q.ini"), "[A]\nx=2\n\n");
        const Status after = StatOf(folder + "/p.ini");
        EXPECT_EQ(after.st.st_ino, before.st.st_ino);
        EXPECT_EQ(after.st.st_nlink, 2u);
        EXPECT_EQ(FolderNames(folder), (std::vector<std::string> {"p.ini", "q.ini"}));
        EXPECT_EQ(JournalsOf(who), std::vector<std::string> {});
    }
}

// A writable profile in a folder that its saver may not write (a user's
// profile in root's product folder) is saved, in place.
TEST_F(IniSave, AWritableProfileInAFolderTheSaverMayNotWriteIsSaved)
{
    for (const Saver &who : Savers()) {
        if (who.uid == 0)
            continue; // root writes into any folder
        SCOPED_TRACE(who.name);
        const std::string folder = At("locked");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        Put("locked/p.ini", "[A]\nx=1\n");
        ASSERT_EQ(chmod((folder + "/p.ini").c_str(), 0666), 0);
        if (!IsRoot()) {
            ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        }
        EXPECT_EQ(As(who, [&] { return Save(folder + "/p.ini", "2"); }), 0);
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(Get("locked/p.ini"), "[A]\nx=2\n\n");
        EXPECT_EQ(FolderNames(folder), std::vector<std::string> {"p.ini"});
        EXPECT_EQ(JournalsOf(who), std::vector<std::string> {});
    }
}

// Where no journal can be written, an in-place save fails and leaves the
// file and the changes.
TEST_F(IniSave, WithoutAJournalAnInPlaceSaveFailsAndKeepsAll)
{
    Put("p.ini", "[A]\nx=1\n");
    ASSERT_EQ(link(At("p.ini").c_str(), At("q.ini").c_str()), 0);
    Put("not-a-folder", "");
    testcommon::ScopedEnv state("XDG_STATE_HOME", At("not-a-folder").c_str());
    ProfilingIni p;
    p.Load(FileString(At("p.ini").c_str()));
    p.SetTopic("A");
    p.WriteString("x", "2");
    EXPECT_EQ(ThrownNumber([&] { p.Save(); }), 1006);
    EXPECT_TRUE(p.modified);
    EXPECT_EQ(Get("p.ini"), "[A]\nx=1\n");
    testcommon::ScopedEnv writable("XDG_STATE_HOME", At("state").c_str());
    p.Save();
    EXPECT_EQ(Get("q.ini"), "[A]\nx=2\n\n");
}

// A profile whose name leaves no room for a temporary's is saved.
TEST_F(IniSave, LongNamesAreSaved)
{
    testcommon::ScopedEnv state("XDG_STATE_HOME", At("state").c_str());
    for (std::size_t length : {200, 240, 250, 255}) {
        const std::string name = std::string(length - 4, 'n') + ".ini";
        EXPECT_EQ(Save(At(name), "1"), 0) << length;
        EXPECT_EQ(Save(At(name), "2"), 0) << length;
        EXPECT_EQ(Get(name), "[A]\nx=2\n\n") << length;
        ASSERT_EQ(unlink(At(name).c_str()), 0);
    }
    EXPECT_EQ(FolderNames(dir), std::vector<std::string> {"state"});
    EXPECT_EQ(FolderNames(At("state/vrn")), std::vector<std::string> {});
}

// A profile that is a mount point (a file bound over it) is saved.
TEST_F(IniSave, ABindMountedProfileIsSaved)
{
    if (!IsRoot())
        GTEST_SKIP() << "mounts need root";
    Put("source.ini", "[A]\nx=1\n");
    Put("p.ini", "");
    const Saver root {"root", 0, 0, 0};
    const int code = As(root, [&] {
        // A mount namespace of this child's own: nothing reaches the system's.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return 77;
        if (mount(At("source.ini").c_str(), At("p.ini").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return 78;
        const int saved = Save(At("p.ini"), "2");
        return saved != 0 ? saved : (Get("source.ini") == "[A]\nx=2\n\n" ? 0 : 79);
    });
    if (code == 77)
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Get("source.ini"), "[A]\nx=2\n\n");
    EXPECT_EQ(Get("p.ini"), "");
    EXPECT_EQ(FolderNames(dir), (std::vector<std::string> {"p.ini", "source.ini", "state-root"}));
}

// Saves never touch the process's umask: files that other threads create
// meanwhile, and new profiles, get the rights that the umask gives. (In
// memory where there is a tmpfs: many quick saves meet more often.)
TEST_F(IniSave, TheUmaskIsNeverChanged)
{
    char pattern[] = "/dev/shm/ini_save_test-XXXXXX";
    const bool inMemory = mkdtemp(pattern) != nullptr;
    const std::string folder = inMemory ? std::string(pattern) : dir;
    const int saves = inMemory ? 2000 : 100;
    const mode_t old = umask(022);
    std::atomic<bool> saving {true};
    std::vector<std::thread> savers;
    std::atomic<int> failures {0};
    for (int t = 0; t < 3; ++t)
        savers.emplace_back([&, t] {
            for (int i = 0; i < saves; ++i) {
                const std::string name =
                    folder + "/s" + std::to_string(t) + "-" + std::to_string(i);
                try {
                    vrn::ReplaceFile(FileString(name.c_str()), "x", 1);
                } catch (...) {
                    ++failures;
                }
            }
        });
    // Made in a folder of their own, which the saves do not look through.
    const std::string others = folder + "/others";
    ASSERT_EQ(mkdir(others.c_str(), 0755), 0);
    int made = 0;
    std::thread maker([&] {
        for (; saving && made < 50000; ++made)
            close(open((others + "/" + std::to_string(made)).c_str(),
                O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    });
    for (std::thread &t : savers)
        t.join();
    saving = false;
    maker.join();
    EXPECT_EQ(umask(old), 022u);
    EXPECT_EQ(failures, 0);
    int wrong = 0;
    for (const std::string &name : FolderNames(folder))
        if (name != "others" && (StatOf(folder + "/" + name).st.st_mode & 0777) != 0644)
            ++wrong;
    for (const std::string &name : FolderNames(others))
        if ((StatOf(others + "/" + name).st.st_mode & 0777) != 0644)
            ++wrong;
    EXPECT_EQ(wrong, 0) << "of " << made << " files made and " << 3 * saves << " saved";
    if (inMemory)
        testcommon::RemoveTree(folder);
}

// Only this library's temporaries whose saver is gone are removed: not a
// live saver's, not a user's file that looks like one.
TEST_F(IniSave, OnlyAbandonedTemporariesAreRemoved)
{
    const std::string abandoned = ".p.ini.~vrnsave~Abandoned123";
    const std::string live = ".p.ini.~vrnsave~LiveSaver123";
    const std::vector<std::string> kept = {".b.ini.20240101.backup", ".p.ini.20240101.backup",
        ".p.ini.notes", ".p.ini.~vrnsave~Short", ".q.ini.~vrnsave~OtherProfile", live};
    for (const std::string &name : kept)
        Put(name, "x");
    Put(abandoned, "x");
    Put("p.ini", "[A]\nx=1\n");
    Put("b.ini", "[A]\nx=1\n");
    // A saver that lives holds the lock of its temporary.
    testcommon::ForkedChild holder([&](testcommon::ForkedChild &self) {
        const int fd = open(At(live).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || flock(fd, LOCK_EX) != 0 || !self.Tell('l'))
            return 1;
        self.AwaitGo();
        return 0;
    });
    char locked = 0;
    ASSERT_TRUE(holder.Hear(locked));
    EXPECT_EQ(Save(At("p.ini"), "2"), 0);
    EXPECT_EQ(Save(At("b.ini"), "2"), 0);
    holder.Go();
    EXPECT_EQ(holder.Wait(), 0);
    std::vector<std::string> expected = kept;
    expected.push_back("b.ini");
    expected.push_back("p.ini");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(dir), expected);
}

// A saver in another PID namespace (a container sharing the folder) looks
// dead to this one by its process number; its temporaries stay all the same.
TEST_F(IniSave, SaversInAnotherPidNamespaceAreLeftAlone)
{
    constexpr int kSaves = 200;
    Put("p.ini", "[A]\nx=1\n");
    // A number that no process has here, for the other namespace's saver.
    pid_t number = 30000;
    while (number > 300 && (kill(number, 0) == 0 || errno != ESRCH))
        number -= 97;
    const std::string file = At("p.ini");
    testcommon::ForkedChild outer([&](testcommon::ForkedChild &self) {
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(IsRoot() ? CLONE_NEWPID : CLONE_NEWUSER | CLONE_NEWPID) != 0)
            return 77;
        if (!IsRoot()) {
            // Oneself in the new user namespace, to own files as before.
            const std::string uidMap = std::to_string(uid) + " " + std::to_string(uid) + " 1";
            const std::string gidMap = std::to_string(gid) + " " + std::to_string(gid) + " 1";
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << uidMap;
            std::ofstream("/proc/self/gid_map") << gidMap;
        }
        // The first child is the namespace's init; it makes the saver.
        const pid_t init = fork();
        if (init == 0) {
            std::ofstream("/proc/sys/kernel/ns_last_pid") << number - 1;
            const pid_t saver = fork();
            if (saver == 0) {
                if (!self.Tell(getpid()))
                    _exit(1);
                self.AwaitGo();
                int failed = 0;
                for (int i = 0; i < kSaves; ++i)
                    if (int c = Save(file, "in" + std::to_string(i), "inner"))
                        failed = c;
                _exit(failed ? 10 + failed : 0);
            }
            int status = 0;
            waitpid(saver, &status, 0);
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
        }
        int status = 0;
        waitpid(init, &status, 0);
        // The sanitizer's leak check cannot stop this process's threads from
        // the new namespace: no check at exit.
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 4);
    });
    pid_t inner = 0;
    if (!outer.Hear(inner)) {
        const int code = outer.Wait();
        if (code == 77)
            GTEST_SKIP() << "no PID namespace here";
        FAIL() << "the saver in the other namespace did not start: " << code;
    }
    outer.Go();
    int failed = 0;
    for (int i = 0; i < kSaves; ++i)
        failed += Save(file, "out" + std::to_string(i), "outer") != 0;
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(outer.Wait(), 0) << "its process number there: " << inner;
    EXPECT_EQ(FolderNames(dir), std::vector<std::string> {"p.ini"});
}

// Sets an open file description lock of kind on the whole file fd.
bool LockFile(int fd, short kind)
{
    struct flock lock {};
    lock.l_type = kind;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLKW, &lock) == 0;
}

// A reader of this library never sees an in-place save half done: it waits
// for the save's write lock. A read lock, which anyone who may read the file
// can take, holds up no reader.
TEST_F(IniSave, ReadersWaitForAnInPlaceSave)
{
    Put("p.ini", "[A]\nx=1\n");
    const int reading = open(At("p.ini").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(LockFile(reading, F_RDLCK));
    ProfilingIni first;
    first.Load(FileString(At("p.ini").c_str()));
    vrn::StringBase<char> seen;
    first.GetText(seen);
    EXPECT_EQ(seen, "[A]\nx=1\n\n");
    close(reading);

    const int fd = open(At("p.ini").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(LockFile(fd, F_WRLCK));
    std::atomic<bool> started {false};
    std::thread reader([&] {
        started = true;
        ProfilingIni p;
        p.Load(FileString(At("p.ini").c_str()));
        p.GetText(seen);
    });
    while (!started)
        std::this_thread::yield();
    usleep(20000);
    ASSERT_EQ(pwrite(fd, "[B]\ny=", 6, 0), 6);
    usleep(20000);
    ASSERT_EQ(pwrite(fd, "[B]\ny=22\n", 9, 0), 9);
    ASSERT_TRUE(LockFile(fd, F_UNLCK));
    reader.join();
    close(fd);
    EXPECT_EQ(seen, "[B]\ny=22\n\n");
}

} // namespace
