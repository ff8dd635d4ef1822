// Child program of the language-module tests: a module object in a working
// folder of the test's choosing, driven by actions on the command line.
//   loader FOLDER NAME ACTION...
// NAME "=" keeps the module name "vrn"; any other text replaces it ("" too).
// Actions: load:NAME, text:NUMBER, rm:FILE, code:CODE (replaces the language
// code; "code:=" restores it). One output line per action.
#include <vrn/module.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class LoaderModule : public vrn::Module {
public:
    LoaderModule(const std::string &moduleName)
        : vrn::Module("FM", "loader"), ownName(moduleName != "="), name(moduleName.c_str())
    {
    }

    vrn::FileString GetModuleName() const override
    {
        return ownName ? name : vrn::Module::GetModuleName();
    }
    vrn::StringBase<char> GetLanguageCode() const override
    {
        return ownCode ? code : vrn::Module::GetLanguageCode();
    }

    bool ownName;
    vrn::FileString name;
    bool ownCode = false;
    vrn::StringBase<char> code;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || chdir(argv[1]) != 0)
        return 2;
    LoaderModule module(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const std::string action(argv[i]);
        const std::string::size_type colon = action.find(':');
        const std::string verb = action.substr(0, colon);
        const std::string arg = colon == std::string::npos ? "" : action.substr(colon + 1);
        if (verb == "load") {
            try {
                module.LoadLanguageModule(arg.c_str());
                if (module.languageModule.IsOpen())
                    std::printf("open %s\n", module.languageModule.GetPath().c_str());
                else
                    std::printf("none\n");
            } catch (const vrn::Exception &e) {
                std::printf("error %lld %s\n", static_cast<long long>(e.GetCode()),
                    module.languageModule.IsOpen() ? "open" : "closed");
            }
        } else if (verb == "text") {
            vrn::StringBase<char> text;
            if (vrn::LoadMessageText(
                    vrn::StringBase<char>("vrn"), std::atoi(arg.c_str()), false, text))
                std::printf("%s=%s\n", arg.c_str(), text.c_str());
            else
                std::printf("%s?\n", arg.c_str());
        } else if (verb == "rm") {
            std::printf("%s\n", unlink(arg.c_str()) == 0 ? "removed" : "not removed");
        } else if (verb == "code") {
            module.ownCode = arg != "=";
            module.code = arg;
            std::printf("code\n");
        } else {
            return 2;
        }
    }
    std::fflush(stdout);
    return 0;
}
