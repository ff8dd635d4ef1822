// Path strings: joining, normalising, names, extensions, tests by stat.
#include <vrn>

#include "common/scratch.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

using vrn::FileString;
using vrn::StringBase;

// Runs the test body in a scratch working folder with HOME set.
class Paths : public ::testing::Test {
protected:
    void Touch(const std::string &name) { scratch.Write(name, "x"); }

    // Declaration order matters here: dir is read from scratch and cwd is built from dir, so
    // moving either up would use a member not yet constructed. Destruction runs in reverse, so
    // home and cwd are undone while scratch still exists.
    testcommon::ScratchFolder scratch {"fstart_paths"};
    const std::string dir = scratch.path();
    testcommon::WorkingFolder cwd {dir};
    testcommon::ScopedEnv home {"HOME", "/h"};
};

TEST(FileStringAppend, OneSeparator)
{
    // The join keeps one separator between the parts. When both sides bring one, a single slash is
    // dropped, so "a//" and "/b" give "a//b", not "a/b". An empty side adds no separator, which
    // keeps "" + "b" relative instead of turning it into "/b".
    struct Case {
        const char *path;
        const char *sub;
        const char *out;
    } cases[] = {
        {"a", "b", "a/b"},
        {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},
        {"a/", "/b", "a/b"},
        {"", "b", "b"},
        {"a", "", "a"},
        {"", "", ""},
        {"/", "b", "/b"},
        {"a//", "/b", "a//b"},
    };
    for (const Case &c : cases) {
        FileString path(c.path);
        EXPECT_EQ(path.Append(FileString(c.sub)), c.out) << c.path << " + " << c.sub;
    }
}

TEST_F(Paths, Normalize)
{
    // A relative name is put behind the working folder. "." and ".." are resolved only when
    // another slash follows, so "/a/." and "/a/b/.." stay as they are. In "/a/../../b" the first
    // ".." takes away "a"; the second has nothing left to remove and remains, giving "/../b".
    // Double slashes are kept. A leading "~" becomes HOME plus a separator where needed, so
    // "~user/x" is read as "user/x" below HOME, with no lookup of a user's own folder.
    struct Case {
        const char *in;
        std::string out;
    } cases[] = {
        {"", dir},
        {"x/./y", dir + "/x/y"},
        {"x", dir + "/x"},
        {"/a/b/../../c", "/c"},
        {"/a/b/../c", "/a/c"},
        {"/a/../../b", "/../b"},
        {"/a/././b", "/a/b"},
        {"/a/./../b", "/b"},
        {"/a//b", "/a//b"},
        {"/a/.", "/a/."},
        {"/a/b/..", "/a/b/.."},
        {"~/f", "/h/f"},
        {"~", "/h"},
        {"~user/x", "/h/user/x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileString::GetNormalized(FileString(c.in)), c.out) << c.in;

    // Without HOME the text comes back as given; it does not get the working folder in front as
    // other relative names do.
    unsetenv("HOME");
    EXPECT_EQ(FileString::GetNormalized(FileString("~/f")), "~/f");
    // An empty HOME counts as none. Putting it in for the tilde would turn "~/f" into "/f", a path
    // at the root.
    setenv("HOME", "", 1);
    EXPECT_EQ(FileString::GetNormalized(FileString("~/f")), "~/f");
}

TEST(FileStringNames, ExtensionsAndFileNames)
{
    // Only a dot after the last slash starts an extension, so "/d.x/f" is unchanged. The last such
    // dot counts: "f.tar.gz" loses just ".gz". A dot that opens the name counts too, which leaves
    // "/d/" of "/d/.profile".
    struct Case {
        const char *path;
        const char *removed;
    } removeCases[] = {
        {"/d.x/f", "/d.x/f"},
        {"/d/f.tar.gz", "/d/f.tar"},
        {"f.", "f"},
        {"a.b", "a"},
        {"/d/.profile", "/d/"},
        {"noext", "noext"},
        {"", ""},
    };
    for (const Case &c : removeCases) {
        FileString path(c.path);
        EXPECT_EQ(path.RemoveExtension(), c.removed) << c.path;
    }

    // The new extension may come with or without its dot; one dot is written either way. An empty
    // extension still leaves the dot, so "a.txt" becomes "a.".
    struct ExtCase {
        const char *path;
        const char *ext;
        const char *out;
    } extCases[] = {
        {"lib", ".lDe", "lib.lDe"},
        {"a.txt", "ini", "a.ini"},
        {"a.txt", "", "a."},
        {"libx", "so", "libx.so"},
        {"/d.x/f", "so", "/d.x/f.so"},
    };
    for (const ExtCase &c : extCases) {
        FileString path(c.path);
        EXPECT_EQ(path.SetExtension(StringBase<char>(c.ext)), c.out) << c.path;
    }

    // The second argument says whether the extension is kept: false gives "b", true gives "b.c".
    EXPECT_EQ(FileString::GetFileName(StringBase<char>("/a/b.c"), false), "b");
    EXPECT_EQ(FileString::GetFileName(StringBase<char>("b.c"), true), "b.c");
    EXPECT_EQ(FileString::GetFileName(StringBase<char>("/a/b.c"), true), "b.c");
    EXPECT_EQ(FileString::GetFileName(StringBase<char>("/a/"), true), "");
    EXPECT_EQ(FileString::GetFileName(StringBase<char>("/a.d/b"), false), "b");
}

TEST_F(Paths, TestsByStat)
{
    Touch("file");
    ASSERT_EQ(symlink((dir + "/file").c_str(), (dir + "/link").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/gone").c_str(), (dir + "/dangling").c_str()), 0);
    EXPECT_TRUE(FileString("file").IsFile());
    EXPECT_TRUE(FileString("link").IsFile());
    EXPECT_FALSE(FileString("dangling").IsFile());
    EXPECT_FALSE(FileString("missing").IsFile());
    // A device passes IsFile, so a true result does not promise a regular file.
    EXPECT_TRUE(FileString("/dev/null").IsFile());
    EXPECT_FALSE(FileString("/dev/null").IsFolder());
    EXPECT_FALSE(FileString(dir.c_str()).IsFile());
    EXPECT_TRUE(FileString(dir.c_str()).IsFolder());
    // The empty path is not taken for the working folder, which would pass this test.
    EXPECT_FALSE(FileString("").IsFolder());
}

TEST_F(Paths, MakeAbsolute)
{
    Touch("file");
    ASSERT_EQ(symlink("file", (dir + "/link").c_str()), 0);
    char real[PATH_MAX];
    // The expected path comes from realpath because the scratch folder may itself be reached
    // through a symbolic link.
    ASSERT_NE(realpath((dir + "/file").c_str(), real), nullptr);
    FileString link("link");
    // Links are followed: the result names the target "file", not "link".
    EXPECT_EQ(link.MakeAbsolute(), real);
    FileString empty;
    EXPECT_EQ(empty.MakeAbsolute(), "");

    FileString missing("nothing/here");
    try {
        missing.MakeAbsolute();
        FAIL() << "no exception";
    } catch (const vrn::FileException &e) {
        EXPECT_EQ(e.GetCode(), 1003);
        EXPECT_EQ(e.fileName, "nothing/here");
        EXPECT_EQ(e.systemError, ENOENT);
        // The message shows the absolute path that was tried, while fileName above keeps the path
        // as the caller gave it.
        EXPECT_NE(
            std::string(e.what()).find(dir + "/nothing/here cannot be opened"), std::string::npos)
            << e.what();
    }
    // A failed call leaves the string as it was, so the caller can still use or report it.
    EXPECT_EQ(missing, "nothing/here");
}

TEST_F(Paths, Split)
{
    std::vector<StringBase<char>> parts {StringBase<char>("stale")};
    FileString("/a//b/").Split(parts);
    EXPECT_EQ(
        parts, (std::vector<StringBase<char>> {StringBase<char>("a"), StringBase<char>("b")}));
    FileString("/x/../y").Split(parts);
    EXPECT_EQ(parts, (std::vector<StringBase<char>> {StringBase<char>("y")}));
    FileString("/").Split(parts);
    EXPECT_TRUE(parts.empty());

    // Whether the normalised path starts at the root.
    bool absolute = false;
    FileString("x/y").Split(parts, &absolute);
    EXPECT_TRUE(absolute);
    EXPECT_EQ(parts.back(), "y");
    testcommon::ScopedEnv noHome {"HOME", nullptr};
    FileString("~/f").Split(parts, &absolute);
    EXPECT_FALSE(absolute);
    EXPECT_EQ(
        parts, (std::vector<StringBase<char>> {StringBase<char>("~"), StringBase<char>("f")}));
}

TEST(FileStringDisplay, CutFromTheFront)
{
    EXPECT_EQ(FileString().GetDisplayText(0, 1), "<none>");
    EXPECT_EQ(FileString().GetDisplayText(0, 0), "");
    EXPECT_EQ(FileString("/a/./b").GetDisplayText(0, 1), "/a/b");

    FileString longPath("/home/user/a/b/file");
    // The whole path has 19 characters. Replacing "/home" with "/..." gives exactly 18, which
    // still fits; at a limit of 17 "/user" must go as well, leaving 13.
    EXPECT_EQ(longPath.GetDisplayText(18, 1), "/.../user/a/b/file");
    EXPECT_EQ(longPath.GetDisplayText(17, 1), "/.../a/b/file");
    EXPECT_EQ(longPath.GetDisplayText(5, 1), "/.../file");

    // six folders of 100 characters: cut folder by folder until it fits 512
    std::string folder(99, 'f');
    std::string path;
    // Each round adds 101 characters, 606 in all. Dropping the first folder leaves 505, and "/..."
    // brings that to 509, so a single cut is enough.
    for (int i = 0; i < 6; ++i)
        path += "/" + folder + char('0' + i);
    StringBase<char> shown = FileString(path.c_str()).GetDisplayText(0, 1);
    EXPECT_EQ(shown, "/..." + path.substr(101));
    EXPECT_LE(shown.size(), 512u);
    // a last component longer than the limit stays
    std::string huge = "/d/" + std::string(600, 'x');
    EXPECT_EQ(FileString(huge.c_str()).GetDisplayText(0, 1), "/.../" + std::string(600, 'x'));
}

TEST_F(Paths, FindInFolders)
{
    ASSERT_EQ(mkdir((dir + "/one").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/two").c_str(), 0700), 0);
    Touch("two/f");
    Touch("one/g");
    Touch("here");

    // The text "caller" lets the checks tell an untouched out from one that was emptied or filled.
    FileString out("caller");
    EXPECT_EQ(
        FileString::FindInFolders(out, FileString("f"), StringBase<char>("one;two")), "two/f");
    out = "caller";
    EXPECT_EQ(
        FileString::FindInFolders(out, FileString("g"), StringBase<char>("one;two")), "one/g");
    // an empty entry stands for the name itself
    out = "caller";
    EXPECT_EQ(
        FileString::FindInFolders(out, FileString("here"), StringBase<char>("one;;two")), "here");
    // only the bare name exists: out comes back unchanged
    out = "caller";
    EXPECT_EQ(
        FileString::FindInFolders(out, FileString("here"), StringBase<char>("one;two")), "caller");
    out = "caller";
    EXPECT_EQ(FileString::FindInFolders(out, FileString("here"), StringBase<char>()), "caller");
    out = "caller";
    // A name found neither in the folders nor on its own empties the result, unlike "here" above,
    // which exists in the working folder.
    EXPECT_EQ(FileString::FindInFolders(out, FileString("none"), StringBase<char>("one;two")), "");
    // a folder is no match
    out = "caller";
    EXPECT_EQ(FileString::FindInFolders(out, FileString("one"), StringBase<char>(".")), "");
}

} // namespace
