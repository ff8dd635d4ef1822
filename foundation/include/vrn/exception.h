// vrn: exceptions with message numbers, error locations, the message prefix.
#ifndef VRN_EXCEPTION_H
#define VRN_EXCEPTION_H

#include "vrn/core.h"
#include "vrn/filestring.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <vector>

namespace vrn {

// An error with a message number, up to three argument texts and the
// location of the constructing thread. Its text is composed on demand.
class Exception : public std::exception {
public:
    Exception();
    explicit Exception(int64_t number,
        const StringBase<char> &argument1 = StringBase<char>::Empty(),
        const StringBase<char> &argument2 = StringBase<char>::Empty(),
        const StringBase<char> &argument3 = StringBase<char>::Empty(),
        const StringBase<char> &extraLocation = StringBase<char>::Empty());
    Exception(const Exception &other);
    Exception &operator=(const Exception &other);
    ~Exception() override;

    void SetCode(int64_t value) { number = value; }
    int64_t GetCode() const { return number; }

    // The text of GetText; never throws.
    const char *what() const noexcept override;
    // The composed text; valid until the next GetText or what on this object.
    virtual const char *GetText() const;

    // Open to code that prepares an exception before throwing it.
    int64_t number;
    StringBase<char> argument1;
    StringBase<char> argument2;
    StringBase<char> argument3;
    StringBase<char> location;

protected:
    // Builds the text from the given pieces into the composed text.
    const char *ComposeText(const StringBase<char> &a1, const StringBase<char> &a2,
        const StringBase<char> &a3, const StringBase<char> &where) const;

private:
    mutable std::unique_ptr<StringBase<char>> composedText;
};

// A file failure: the file's display name is %1 of the message.
class FileException : public Exception {
public:
    FileException();
    explicit FileException(int64_t number,
        const StringBase<char> &argument1 = StringBase<char>::Empty(),
        const StringBase<char> &argument2 = StringBase<char>::Empty(),
        const StringBase<char> &argument3 = StringBase<char>::Empty(),
        const StringBase<char> &extraLocation = StringBase<char>::Empty());
    FileException(const FileException &other);
    FileException &operator=(const FileException &other);
    ~FileException() override;

    const char *GetText() const override;

    FileString fileName;
    int64_t systemError = 0; // errno of the failing call, 0 when none
};

// An abort by the user; the number is the exit code.
class AbortException : public Exception {
public:
    using Exception::Exception;
    ~AbortException() override;
};

// Pushes one location onto the calling thread's stack for its lifetime.
// continues: the location is joined behind the entry below it.
class ErrorLocation {
public:
    explicit ErrorLocation(const StringBase<char> &text, bool continues = false);
    ~ErrorLocation();
    ErrorLocation(const ErrorLocation &) = delete;
    ErrorLocation &operator=(const ErrorLocation &) = delete;

    // The joined location of the calling thread.
    static StringBase<char> GetText();

private:
    bool holds;
};

// Tag of the automatic initialiser that owns the per-thread location stacks.
struct ErrorLocationInit {
    struct Entry {
        StringBase<char> text;
        bool continues;
    };
    typedef std::map<ThreadId, std::vector<Entry>> Map;
};

// Its Init creates the map (or adopts one made on demand), its Exit destroys it.
template<> struct AutoInitObject<ErrorLocationInit> {
    typedef ErrorLocationInit::Map Type;
};
template<> void AutoInit<ErrorLocationInit>::Init();
template<> void AutoInit<ErrorLocationInit>::Exit();

// The process-wide prefix printed before message numbers; at most 11 characters.
void SetMessagePrefix(const char *prefix);
const char *GetMessagePrefix();

// The pattern of a catalogue message (module "dkne", other modules
// searched); empty when no one knows the number.
StringBase<char> LoadMessagePattern(int number);

// out becomes the message of number with %1, %2, ... taken from texts; a
// number without a text gives the empty text.
template<typename... Texts> void FormatMessage(StringOld &out, int number, const Texts &...texts)
{
    out.Format(LoadMessagePattern(number).c_str(), texts...);
}

} // namespace vrn

#endif
