// Exceptions with composed texts, per-thread error locations, the prefix.
#include "vrn/exception.h"
#include "vrn/application.h"

#include <cstring>
#include <pthread.h>

namespace vrn {

namespace {

// The stacks are shared by all threads; the lock is never destroyed, so
// ShutDown from a static destructor can still take it.
pthread_mutex_t gLocationLock = PTHREAD_MUTEX_INITIALIZER;
ErrorLocationInit::Map *gLocations = nullptr;

// The mutex is not recursive: code that holds a LocationLock must not create another, nor create
// or destroy an ErrorLocation. Copying is ruled out because the copy would unlock a second time.
class LocationLock {
public:
    LocationLock() { pthread_mutex_lock(&gLocationLock); }
    ~LocationLock() { pthread_mutex_unlock(&gLocationLock); }
    LocationLock(const LocationLock &) = delete;
    LocationLock &operator=(const LocationLock &) = delete;
};

// Call with the lock held.
std::vector<ErrorLocationInit::Entry> &ThreadStack()
{
    if (gLocations == nullptr)
        gLocations = new ErrorLocationInit::Map;
    ThreadId self;
    return (*gLocations)[self];
}

char gPrefix[12] = {};

} // namespace

// --- error locations ---

ErrorLocation::ErrorLocation(const StringBase<char> &text, bool continues) : holds(false)
{
    LocationLock lock;
    ThreadStack().push_back(ErrorLocationInit::Entry {text, continues});
    holds = true;
}

// Pops the newest entry of the current thread, so locations must end in the reverse order of their
// making, on the thread that made them.
ErrorLocation::~ErrorLocation()
{
    if (!holds)
        return;
    holds = false;
    LocationLock lock;
    // The map may have been replaced (ShutDown, a late Init): never pop an
    // empty stack.
    if (gLocations == nullptr)
        return;
    std::vector<ErrorLocationInit::Entry> &stack = ThreadStack();
    if (!stack.empty())
        stack.pop_back();
}

StringBase<char> ErrorLocation::GetText()
{
    LocationLock lock;
    const std::vector<ErrorLocationInit::Entry> &stack = ThreadStack();
    StringBase<char> result;
    if (stack.empty())
        return result;
    size_t at = stack.size() - 1;
    result = stack[at].text;
    while (stack[at].continues && at > 0) {
        --at;
        StringBase<char> joined(stack[at].text);
        joined += ", ";
        joined += result;
        result = joined;
    }
    return result;
}

// --- message prefix ---

void SetMessagePrefix(const char *prefix)
{
    if (prefix == nullptr)
        prefix = "";
    // strncpy writes no NUL when the prefix has 11 characters or more, so the last byte is set by
    // hand. A prefix of 14 characters keeps its first 11.
    std::strncpy(gPrefix, prefix, sizeof gPrefix - 1);
    gPrefix[sizeof gPrefix - 1] = '\0';
}

const char *GetMessagePrefix()
{
    return gPrefix;
}

StringBase<char> LoadMessagePattern(int number)
{
    StringBase<char> pattern;
    if (!LoadMessageText(StringBase<char>("dkne"), number, true, pattern))
        pattern.clear();
    return pattern;
}

// --- the initialiser that owns the stacks ---

template<> void AutoInit<ErrorLocationInit>::Init()
{
    LocationLock lock;
    if (object == nullptr) {
        // A map made on demand before Init is adopted, so locations alive
        // across Init keep their entries.
        if (gLocations == nullptr)
            gLocations = new ErrorLocationInit::Map;
        object = gLocations;
    }
}

template<> void AutoInit<ErrorLocationInit>::Exit()
{
    LocationLock lock;
    if (object != nullptr) {
        // The shared pointer is cleared first, so a location destroyed later finds null and
        // returns, and one created later starts a new map.
        if (gLocations == object)
            gLocations = nullptr;
        delete object;
        object = nullptr;
    }
}

namespace {
AutoInit<ErrorLocationInit> gErrorLocationInit;
} // namespace

// --- exceptions ---

Exception::Exception() : number(0)
{
    // The location must be taken now: by the time a handler asks for the text, unwinding has
    // popped the entries.
    location = ErrorLocation::GetText();
}

Exception::Exception(int64_t number_, const StringBase<char> &a1, const StringBase<char> &a2,
    const StringBase<char> &a3, const StringBase<char> &extraLocation)
    : number(number_), argument1(a1), argument2(a2), argument3(a3)
{
    if (!extraLocation.empty()) {
        // The extra text is pushed for this block only, as a continuing entry, so GetText joins it
        // to the location already in force.
        ErrorLocation extra(extraLocation, true);
        location = ErrorLocation::GetText();
    } else {
        location = ErrorLocation::GetText();
    }
}

// composedText is left out, so the copy composes its own text when asked.
Exception::Exception(const Exception &other)
    : std::exception(other), number(other.number), argument1(other.argument1),
      argument2(other.argument2), argument3(other.argument3), location(other.location)
{
}

Exception &Exception::operator=(const Exception &other)
{
    if (this != &other) {
        number = other.number;
        argument1 = other.argument1;
        argument2 = other.argument2;
        argument3 = other.argument3;
        location = other.location;
    }
    return *this;
}

Exception::~Exception() = default;

const char *Exception::what() const noexcept
{
    // Composing allocates memory, which may throw, and an exception leaving a noexcept function
    // would end the program.
    try {
        return GetText();
    } catch (...) {
        return "vrn::Exception";
    }
}

const char *Exception::GetText() const
{
    return ComposeText(argument1, argument2, argument3, location);
}

namespace {

// The program's name for exception texts.
StringBase<char> ProgramName()
{
    // The application's name comes first, then the start-up object's, then the executable's file
    // name. A standard exception in that last step is swallowed, so that it does not replace the
    // error being described.
    if (Application *app = Application::Get())
        return *app->GetName();
    if (StartUp *start = StartUp::Get())
        return *start->GetName();
    StringBase<char> name;
    try {
        StartUpLock lock;
        name = FileString::GetFileName(GetExecutablePath(), false);
    } catch (const std::exception &) {
        name.clear();
    }
    if (name.empty())
        name = "<unknown>";
    return name;
}

StringBase<char> LookUp(int number)
{
    StringBase<char> text;
    if (!LoadMessageText(StringBase<char>("vrn"), number, true, text))
        text.clear();
    return text;
}

} // namespace

// Builds the text in the order program, location, category, prefix with number, message. The
// returned pointer belongs to this exception and holds until the next composing or the exception's
// end.
const char *Exception::ComposeText(const StringBase<char> &a1, const StringBase<char> &a2,
    const StringBase<char> &a3, const StringBase<char> &where) const
{
    if (!composedText)
        composedText.reset(new StringBase<char>);
    StringBase<char> &text = *composedText;
    text.clear();

    // Lookups and the printed number use the 32-bit value, and so does the
    // category, so that both always agree.
    const int32_t code = static_cast<int32_t>(number);
    // For these codes the first argument is itself the pattern and the other two fill it; the
    // number is left out of the text below.
    const bool freeText = code == 1000 || code == 2000 || code == 4000;

    StringOld message;
    if (freeText) {
        message.Format(a1.c_str(), a2.c_str(), a3.c_str());
    } else {
        StringBase<char> pattern;
        if (LoadMessageText(StringBase<char>("vrn"), code, true, pattern)) {
            message.Format(pattern.c_str(), a1.c_str(), a2.c_str(), a3.c_str());
        } else {
            // Without a pattern, the number and the arguments that are not empty are strung
            // together, as in "1234, a, b", and put into message 55296.
            StringBase<char> inner;
            inner += static_cast<int>(code);
            for (const StringBase<char> *a : {&a1, &a2, &a3}) {
                if (!a->empty()) {
                    inner += ", ";
                    inner += *a;
                }
            }
            message.Format(LookUp(55296).c_str(), inner.c_str());
        }
    }

    // Below 2000 gives 55299, 2000 to 3999 gives 55297, and 4000 upwards 55298; 1009 thus takes
    // 55299.
    const int category = code < 2000 ? 55299 : code > 3999 ? 55298 : 55297;

    text = ProgramName();
    if (!where.empty()) {
        text += ", ";
        text += where;
    }
    text += ": ";
    text += LookUp(category);
    if (!freeText) {
        text += " ";
        text += GetMessagePrefix();
        text += static_cast<int>(code);
    }
    text += " - ";
    text += message;
    text += ".";
    return text.c_str();
}

FileException::FileException() = default;

FileException::FileException(int64_t number_, const StringBase<char> &a1,
    const StringBase<char> &a2, const StringBase<char> &a3, const StringBase<char> &extraLocation)
    : Exception(number_, a1, a2, a3, extraLocation)
{
}

FileException::FileException(const FileException &other)
    : Exception(other), fileName(other.fileName), systemError(other.systemError)
{
}

FileException &FileException::operator=(const FileException &other)
{
    if (this != &other) {
        Exception::operator=(other);
        fileName = other.fileName;
        systemError = other.systemError;
    }
    return *this;
}

FileException::~FileException() = default;

const char *FileException::GetText() const
{
    // The file name takes the pattern's first place, so argument1 and argument2 move to the second
    // and third, and argument3 is not shown.
    return ComposeText(fileName.GetDisplayText(0, 1), argument1, argument2, location);
}

AbortException::~AbortException() = default;

} // namespace vrn
