// A program on the start-up frame; its first argument picks what it does, so
// tests can check exit codes, console output and signal dispositions of a
// whole process.
#include <vrn>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Each line is flushed at once, because stdout into a pipe is buffered and lines still held there
// would be lost if the process ended abnormally.
void Say(const char *text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

const char *Disposition(int sig)
{
    struct sigaction action;
    // A null new action only queries the signal and leaves its disposition unchanged.
    sigaction(sig, nullptr, &action);
    return action.sa_handler == SIG_IGN ? "ignored" : "default";
}

// Each stage prints its name, so a test can read from the output which stages ran and in what
// order. Init stores the mode that Run and Exit later act on.
class TestApp : public vrn::Application {
public:
    TestApp() : vrn::Application("FS", "FStart") {}
    ~TestApp() override { Say("destroyed"); }

    bool Init() override
    {
        // Missing arguments give an empty mode and the number 0; no branch matches then, and Run
        // returns 0.
        mode = vrn::GetArguments().empty() ? vrn::StringBase<char>() : vrn::GetArguments()[0];
        number = vrn::GetArguments().size() > 1 ? std::atoi(vrn::GetArguments()[1].c_str()) : 0;
        Say("init");
        if (mode == "throw-init")
            throw vrn::Exception(2005, vrn::StringBase<char>("1"));
        if (mode == "init-false")
            return false;
        return vrn::Application::Init();
    }

    int Run() override
    {
        Say("run");
        if (mode == "result" || mode == "exit-false")
            return number;
        if (mode == "throw-vrn")
            throw vrn::Exception(2005, vrn::StringBase<char>("99"));
        if (mode == "throw-file") {
            // MakeAbsolute throws a FileException for a path that does not exist, so this mode
            // ends in the library's own error.
            vrn::FileString missing("/nonexistent/fstart/file");
            missing.MakeAbsolute();
        }
        if (mode == "throw-std")
            throw std::runtime_error("boom");
        if (mode == "abort")
            throw vrn::AbortException(number);
        if (mode == "signals") {
            std::printf("USR1 %s\nUSR2 %s\nHUP %s\nPIPE %s\n", Disposition(SIGUSR1),
                Disposition(SIGUSR2), Disposition(SIGHUP), Disposition(SIGPIPE));
        }
        if (mode == "args") {
            std::printf("line [%s]\n", GetCommandLine().c_str());
            for (const vrn::StringBase<char> &arg : vrn::GetArguments())
                std::printf("arg [%s]\n", arg.c_str());
        }
        if (mode == "language") {
            std::printf("%ld %s\n", vrn::GetSystemLanguage(), GetLanguageCode().c_str());
        }
        if (mode == "path") {
            std::printf("%s\n%s\n", GetModuleName().c_str(), vrn::GetExecutablePath().c_str());
        }
        std::fflush(stdout);
        return 0;
    }

    bool Exit() override
    {
        Say("exit");
        // In the "exit-false" mode Run has already returned number, so a refusal here meets a
        // chosen exit code.
        return mode != "exit-false";
    }

private:
    vrn::StringBase<char> mode;
    int number = 0;
};

// This global is constructed before main starts. main passes no object to vrn::Main, so this
// definition is all that ties the class to the frame.
TestApp theApp;

} // namespace

int main(int argc, char **argv)
{
    return vrn::Main(argc, argv);
}
