// The start-up frame: start-up and application objects, vrn::Main and
// vrn::RunApplication with their exit codes, arguments, language, paths.
#include "vrn/application.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace vrn {

namespace {

StartUp *gStartUp = nullptr;
Application *gApplication = nullptr;

std::vector<StringBase<char>> &Arguments()
{
    static std::vector<StringBase<char>> list;
    return list;
}

size_t CountQuotes(const char *text)
{
    size_t count = 0;
    for (; *text != '\0'; ++text)
        count += *text == '"';
    return count;
}

struct Language {
    const char *code;
    long id;
};

const Language kLanguages[] = {
    {"Us", 9},
    {"Sa", 1},
    {"Cn", 2052},
    {"Dk", 6},
    {"Nl", 19},
    {"Fr", 12},
    {"De", 7},
    {"Gr", 8},
    {"It", 16},
    {"Hu", 14},
    {"Jp", 17},
    {"Ko", 18},
    {"Br", 22},
    {"Es", 10},
    {"Se", 29},
    {"Tw", 1028},
    {"Ru", 25},
};

void WriteLine(const StringBase<char> &text)
{
    Console &console = *Console::Get();
    console << text << "\n";
    console.flush();
}

} // namespace

// --- StartUp ---

StartUp::StartUp(const char *prefix, const char *name_)
{
    name = name_;
    // Only the first start-up object of a deliverable sets the prefix.
    if (gStartUp == nullptr) {
        SetMessagePrefix(prefix);
        gStartUp = this;
    }
}

StartUp::~StartUp()
{
    if (gStartUp == this)
        gStartUp = nullptr;
}

StartUp *StartUp::Get()
{
    return gStartUp;
}

StringBase<char> StartUp::GetLanguageCode() const
{
    return vrn::GetLanguageCode(GetSystemLanguage());
}

void StartUp::LoadLanguageModule(const char *name_)
{
    if (languageModule.IsOpen())
        languageModule.Close();
    const StringBase<char> code = GetLanguageCode();
    if (code.empty())
        return;
    FileString base = GetModuleName();
    if (!base.empty())
        base = FileString::GetNormalized(base);
    else
        base = name_ != nullptr ? name_ : "";
    StringBase<char> extension(".l");
    extension += code;
    base.SetExtension(extension);
    if (!languageModule.Open(FileString::GetNormalized(base), false))
        throw Exception(1131);
    languageModule.LoadStrings();
}

// --- Application ---

Application::Application(const char *prefix, const char *name_) : StartUp(prefix, name_)
{
    gApplication = this;
}

Application::~Application()
{
    ShutDown();
    // Nothing may reach a destroyed application through Get.
    if (gApplication == this)
        gApplication = nullptr;
}

Application *Application::Get()
{
    return gApplication;
}

FileString Application::GetModuleName() const
{
    return executablePath;
}

bool Application::Init()
{
    bool result = AutoInitBase::InitAll();
    if (result)
        signal(SIGPIPE, SIG_IGN);
    return result;
}

bool Application::Exit()
{
    return true;
}

int Application::OnException(std::exception &e)
{
    if (AbortException *abort = dynamic_cast<AbortException *>(&e)) {
        OnAbort(*abort);
        return 0;
    }
    if (Exception *error = dynamic_cast<Exception *>(&e))
        return ReportException(*error);
    StringBase<char> text(*GetName());
    text += ": ";
    text += e.what();
    WriteLine(text);
    return 0;
}

int Application::ReportException(Exception &e)
{
    WriteLine(StringBase<char>(e.GetText()));
    return static_cast<int>(e.GetCode());
}

void Application::OnAbort(AbortException &e)
{
    const int number = static_cast<int>(e.GetCode());
    // Only an interrupt by the user (11) is reported: the line the user
    // interrupted is cleared first; any other number just ends the process.
    if (number == 11) {
        *Console::Get() << "\r\r\t\t\t\t\t\t\t\t\t       \r";
        StringOld message;
        FormatMessage(message, 55376, GetName()->c_str());
        WriteLine(message);
    }
    exit(number);
}

// --- the frame ---

int Main(int argc, char **argv)
{
    signal(SIGUSR1, SIG_IGN);
    signal(SIGUSR2, SIG_IGN);
    signal(SIGHUP, SIG_IGN);

    StringBase<char> commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += QuoteArgument(StringBase<char>(argv[i] != nullptr ? argv[i] : ""));
    }
    SetArguments(argc, argv);
    return RunApplication(commandLine);
}

StringBase<char> QuoteArgument(const StringBase<char> &argument)
{
    if (argument.empty() || argument[0] == '"' ||
        argument.find_first_of(" \t\n") == StringBase<char>::npos)
        return argument;
    StringBase<char> quoted("\"");
    quoted += argument;
    quoted += '"';
    return quoted;
}

void SetArguments(int argc, char **argv)
{
    std::vector<StringBase<char>> &list = Arguments();
    list.clear();
    auto arg = [argv](int i) { return argv[i] != nullptr ? argv[i] : ""; };
    int i = 1;
    while (i < argc) {
        const char *opening = arg(i);
        if (i == argc - 1 || *opening == '\0' || CountQuotes(opening) % 2 == 0) {
            list.push_back(StringBase<char>(opening));
            ++i;
            continue;
        }
        StringBase<char> joined(opening);
        size_t quotes = 0;
        int next = i + 1;
        bool paired = false;
        while (next < argc) {
            joined += ' ';
            joined += arg(next);
            quotes += CountQuotes(arg(next));
            ++next;
            if (quotes % 2 == 1) {
                paired = true;
                break;
            }
        }
        if (paired) {
            list.push_back(joined);
            i = next;
        } else {
            // Never paired: keep the opening argument as it is and go on
            // with the one behind it, so nothing is lost.
            list.push_back(StringBase<char>(opening));
            ++i;
        }
    }
}

const std::vector<StringBase<char>> &GetArguments()
{
    return Arguments();
}

int RunApplication(const StringBase<char> &commandLine)
{
    Application *app = Application::Get();
    try {
        if (app == nullptr)
            throw Exception(1000, StringBase<char>("no application object"));
        FileString exe("/proc/");
        exe += static_cast<int>(getpid());
        exe += "/exe";
        exe.MakeAbsolute();
        app->executablePath = exe;
        app->commandLine = commandLine;
        int result = 0;
        if (app->Init())
            result = app->Run();
        if (!app->Exit())
            ExitProgram(2);
        return result;
    } catch (std::exception &e) {
        if (app != nullptr) {
            app->OnException(e);
            ExitProgram(3);
        }
        StringBase<char> text("Aborted: ");
        text += e.what();
        WriteLine(text);
        ExitProgram(1);
    }
}

void ExitProgram(int code)
{
    Console::Release();
    exit(code);
}

long GetSystemLanguage()
{
    static long language = 0;
    if (language != 0)
        return language;
    const char *value = getenv("LANG");
    StringBase<char> lang(value != nullptr ? value : "");
    long id = 9;
    if (lang != "C" && lang != "POSIX") {
        static const Language prefixes[] = {
            {"en_", 9},
            {"de_", 7},
            {"fr_", 12},
            {"es_", 10},
            {"zh_CN", 2052},
            {"ja_", 17},
            {"ru_", 25},
        };
        for (const Language &p : prefixes) {
            if (lang.compare(0, strlen(p.code), p.code) == 0) {
                id = p.id;
                break;
            }
        }
    }
    language = id;
    return language;
}

StringBase<char> GetLanguageCode(long languageId)
{
    for (const Language &row : kLanguages) {
        if (row.id == languageId)
            return StringBase<char>(row.code);
    }
    const long primary = languageId & 0x3FF;
    for (const Language &row : kLanguages) {
        if (row.id < 1024 && row.id == primary)
            return StringBase<char>(row.code);
    }
    return StringBase<char>();
}

FileString GetExecutablePath()
{
    if (Application *app = Application::Get())
        return app->GetModuleName();
    FileString path("/proc/self/exe");
    path.MakeAbsolute();
    return path;
}

} // namespace vrn
