// The console: unbuffered writes to standard output, the prompt, its life cycle.
#include <vrn>

#include <gtest/gtest.h>

#include "common/messages.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Captures what reaches file descriptor 1 while it lives.
class StdoutCapture {
public:
    StdoutCapture()
    {
        // Text that stdio still holds belongs to the real output; unflushed, it would land in the
        // capture.
        std::fflush(stdout);
        file = std::tmpfile();
        // The duplicate keeps the real output open, because dup2 closes what descriptor 1 referred
        // to.
        saved = dup(1);
        dup2(fileno(file), 1);
    }
    ~StdoutCapture()
    {
        Restore();
        std::fclose(file);
    }
    // What was written so far, without flushing anything first: the console must
    // have flushed already.
    std::string Text()
    {
        std::string out;
        std::rewind(file);
        char buf[512];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file)) > 0)
            out.append(buf, n);
        // Descriptor 1 shares its file position with this stream, so rewinding moved the place of
        // the next write as well. Going back to the end makes later output append instead of
        // overwriting the start.
        std::fseek(file, 0, SEEK_END);
        return out;
    }
    void Restore()
    {
        if (saved >= 0) {
            // Flushing while descriptor 1 still points to the file keeps leftover text out of the
            // real output.
            std::fflush(stdout);
            dup2(saved, 1);
            close(saved);
            // Marks the work as done, so a second call, such as the destructor's, does nothing.
            saved = -1;
        }
    }

private:
    std::FILE *file;
    int saved;
};

} // namespace

TEST(Console, EveryWriteReachesStandardOutputAtOnce)
{
    StdoutCapture capture;
    vrn::Console *console = vrn::Console::Get();
    *console << 'x';
    EXPECT_EQ(capture.Text(), "x");
    *console << "hello " << 42;
    EXPECT_EQ(capture.Text(), "xhello 42");
    console->write("", 0);
    EXPECT_EQ(capture.Text(), "xhello 42");
    *console << std::string("a\0b", 3);
    // The length is given because the text contains a zero byte: 9 characters so far plus 3 new
    // ones make 12.
    EXPECT_EQ(capture.Text(), std::string("xhello 42a\0b", 12));
    console->put('\n');
    EXPECT_EQ(capture.Text().back(), '\n');
    EXPECT_TRUE(console->good());
}

TEST(Console, PressAnyKeyWritesThePromptOnly)
{
    StdoutCapture capture;
    vrn::Console::Get()->PressAnyKey();
    EXPECT_EQ(capture.Text(), "[Press any key to continue]");
}

TEST(Console, PressAnyKeyWithoutTheMessageWritesNothing)
{
    testcommon::WithoutMessages missing({55377});
    StdoutCapture capture;
    vrn::Console::Get()->PressAnyKey();
    EXPECT_EQ(capture.Text(), "");
}

TEST(Console, CreatedAgainOverTheSameBufferAfterDeletion)
{
    vrn::Console *first = vrn::Console::Get();
    EXPECT_EQ(vrn::Console::Get(), first);
    std::streambuf *buffer = first->rdbuf();
    vrn::ShutDown();
    EXPECT_FALSE(vrn::Console::Exists());
    vrn::Console *second = vrn::Console::Get();
    // The new console must use the buffer of the deleted one, so deleting a console may not
    // destroy the buffer.
    EXPECT_EQ(second->rdbuf(), buffer);
    vrn::Console::Release();
    EXPECT_FALSE(vrn::Console::Exists());
    // A console of one's own leaves the process console alone when it goes.
    vrn::Console *process = vrn::Console::Get();
    {
        vrn::Console local;
        EXPECT_EQ(local.rdbuf(), buffer);
    }
    EXPECT_TRUE(vrn::Console::Exists());
    EXPECT_EQ(vrn::Console::Get(), process);
    StdoutCapture capture;
    *process << "still";
    EXPECT_EQ(capture.Text(), "still");
}

TEST(Console, InitialiserOwnsABufferOfItsOwn)
{
    // Being static, the initialiser lives on after this test returns.
    static vrn::AutoInit<vrn::ConsoleStreamBuf> consoleInit;
    vrn::AutoInitBase::InitAll();
    std::streambuf *buffer = vrn::Console::Get()->rdbuf();
    vrn::ShutDown();
    EXPECT_EQ(vrn::Console::Get()->rdbuf(), buffer);
}
