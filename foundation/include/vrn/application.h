// vrn: the start-up frame that owns a program from main to exit.
#ifndef VRN_APPLICATION_H
#define VRN_APPLICATION_H

#include "vrn/core.h"
#include "vrn/exception.h"
#include "vrn/filestring.h"
#include "vrn/modules.h"

#include <vector>

namespace vrn {

// The start-up object of a program or shared-library module: its name, its
// message prefix and its language. The first one constructed sets the
// prefix and becomes the global start-up object.
class StartUp {
public:
    StartUp(const char *prefix, const char *name);
    virtual ~StartUp();
    StartUp(const StartUp &) = delete;
    StartUp &operator=(const StartUp &) = delete;

    // The base name from which language modules are found.
    virtual FileString GetModuleName() const = 0;
    // The two-letter code of the system language ("Us", "De", ...), or "".
    virtual StringBase<char> GetLanguageCode() const;
    virtual bool Init() = 0;
    virtual bool Exit() = 0;

    // The global start-up object, or null.
    static StartUp *Get();
    const StringBase<char> *GetName() const { return &name; }

    // Closes the held language module, then opens the one of the system
    // language: the module name (name when that is empty) with the extension
    // ".l" and the language code, and merges its texts into the registry.
    // Nothing is opened when the language has no code. Throws Exception 1131
    // when the file does not open.
    void LoadLanguageModule(const char *name);

    // The loaded language module (none held when no module is loaded).
    SharedLibrary languageModule;

private:
    StringBase<char> name;
};

// The application object: a program derives from it and defines exactly one,
// constructed during static initialisation.
class Application : public StartUp {
public:
    Application(const char *prefix, const char *name);
    // Runs ShutDown.
    ~Application() override;

    // A copy of the executable path (empty until RunApplication set it).
    FileString GetModuleName() const override;
    // Runs every automatic initialiser and ignores SIGPIPE.
    bool Init() override;
    bool Exit() override;
    // The program's main work; its result becomes the exit code.
    virtual int Run() = 0;
    // Default report of an exception that escaped Init, Run or Exit.
    virtual int OnException(std::exception &e);
    // Writes the exception's text to the console; returns its number.
    virtual int ReportException(Exception &e);
    // Reports an abort by the user and ends the process with its number.
    virtual void OnAbort(AbortException &e);

    // The global application, or null.
    static Application *Get();
    // The joined command line (argv[0] excluded).
    const StringBase<char> &GetCommandLine() const { return commandLine; }

private:
    friend int RunApplication(const StringBase<char> &commandLine);
    FileString executablePath;
    StringBase<char> commandLine;
};

// Held while reading the start-up object, the application or the executable
// path; the frame runs on one thread, so it takes no lock.
class StartUpLock {
public:
    StartUpLock() {}
    ~StartUpLock() {}
    StartUpLock(const StartUpLock &) = delete;
    StartUpLock &operator=(const StartUpLock &) = delete;
};

// What main returns: ignores SIGUSR1, SIGUSR2 and SIGHUP, joins the arguments
// and runs the application.
int Main(int argc, char **argv);
// Calls Init, Run and Exit of the application and gives the exit code.
int RunApplication(const StringBase<char> &commandLine);
// Deletes the process console, then exit(code).
[[noreturn]] void ExitProgram(int code);
// An argument holding a blank, tab or line feed is wrapped in double quotes.
StringBase<char> QuoteArgument(const StringBase<char> &argument);
// Refills the process argument list, joining quoted arguments.
void SetArguments(int argc, char **argv);
// The process argument list.
const std::vector<StringBase<char>> &GetArguments();
// The language id of LANG (9 English, 7 German, ...), computed once.
long GetSystemLanguage();
// The language code for an id, "" when the table has none.
StringBase<char> GetLanguageCode(long languageId);
// The real path of the running executable.
FileString GetExecutablePath();

} // namespace vrn

#endif
