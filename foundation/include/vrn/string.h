// Strings of the library: the narrow string, its wide twin and placeholder formatting.
#ifndef VRN_STRING_H
#define VRN_STRING_H

#include <cstdarg>
#include <cstddef>
#include <string>
#include <utility>

namespace vrn {

template<class C> class StringBase;

// Wide text; the source of conversions to narrow text.
template<> class StringBase<wchar_t> : public std::wstring {
public:
    using std::wstring::wstring;
    StringBase() {}
    StringBase(const std::wstring &other) : std::wstring(other) {}
    StringBase(std::wstring &&other) : std::wstring(std::move(other)) {}
    StringBase(const StringBase &) = default;
    StringBase(StringBase &&) = default;
    StringBase &operator=(const StringBase &) = default;
    StringBase &operator=(StringBase &&) = default;
    using std::wstring::operator=;
    virtual ~StringBase() {}
};

// The narrow string: a byte string (it may hold NUL bytes when assigned from a byte
// range); text converted from wide text is UTF-8.
template<> class StringBase<char> : public std::string {
public:
    using std::string::string;
    StringBase() {}
    StringBase(const std::string &other) : std::string(other) {}
    StringBase(std::string &&other) : std::string(std::move(other)) {}
    StringBase(const StringBase &) = default;
    StringBase(StringBase &&) = default;
    virtual ~StringBase() {}

    using std::string::operator=;
    // A null pointer empties the string; otherwise the text up to the first NUL.
    StringBase &operator=(const char *text);
    StringBase &operator=(const StringBase &other);
    StringBase &operator=(StringBase &&other) noexcept;
    // The whole text becomes the one character.
    StringBase &operator=(char c);

    // Exactly length bytes from data, NUL bytes included; null data empties the string.
    StringBase &Assign(const char *data, std::size_t length);
    // The wide text converted to UTF-8; a text with a character that cannot be
    // converted becomes one '?' per wide character.
    StringBase &AssignWide(const StringBase<wchar_t> &wide);
    StringBase &AssignWide(const wchar_t *data, std::size_t count);

    using std::string::operator+=;
    // Numbers append their decimal text, characters themselves.
    StringBase &operator+=(unsigned value);
    StringBase &operator+=(int value);
    StringBase &operator+=(char c);
    StringBase &operator+=(unsigned long value);
    StringBase &operator+=(long value);
    StringBase &operator+=(unsigned long long value);
    StringBase &operator+=(long long value);

    // The process-wide empty string, passed wherever a text is absent.
    static const StringBase &Empty();
};

// A narrow string with numbered-placeholder formatting: %1 to %9 are replaced by the
// argument texts, "%%" gives "%", other '%' sequences stay, a '%' at the end stays,
// and replacement texts are never scanned again. A placeholder beyond the arguments
// passed, or one whose argument is null, becomes the empty text.
class StringOld : public StringBase<char> {
public:
    using StringBase<char>::StringBase;
    StringOld() {}
    StringOld(const StringBase<char> &other) : StringBase<char>(other) {}
    StringOld(const StringOld &) = default;
    StringOld(StringOld &&) = default;
    StringOld &operator=(const StringOld &other)
    {
        StringBase<char>::operator=(other);
        return *this;
    }
    StringOld &operator=(StringOld &&other) noexcept
    {
        StringBase<char>::operator=(std::move(other));
        return *this;
    }
    using StringBase<char>::operator=;
    ~StringOld() override {}

    // Up to nine texts (const char*, null or any std::string); a null pattern empties
    // the string.
    template<class... Args> StringOld &Format(const char *pattern, const Args &...args)
    {
        static_assert(sizeof...(Args) <= 9, "at most nine formatting arguments");
        const char *list[sizeof...(Args) + 1] = {ArgumentText(args)..., nullptr};
        return FormatV(pattern, sizeof...(Args), list);
    }
    // count texts from args (only the first nine count).
    StringOld &FormatV(const char *pattern, std::size_t count, const char *const *args);
    // count texts (const char*) from a variable argument list; no more are read.
    StringOld &FormatV(const char *pattern, std::size_t count, va_list args);

private:
    static const char *ArgumentText(const char *text) { return text; }
    static const char *ArgumentText(std::nullptr_t) { return nullptr; }
    static const char *ArgumentText(const std::string &text) { return text.c_str(); }
};

// The process-wide line separator "\n" (created on first use, deleted by ShutDown,
// created again by a later call).
const StringBase<char> &NewLine();

} // namespace vrn

#endif
