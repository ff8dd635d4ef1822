// Strings: assignment forms, wide-to-UTF-8 conversion, numbers, placeholder formatting.
#include "vrn/string.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "vrn/init.h"

namespace vrn {

StringBase<char> &StringBase<char>::operator=(const char *text)
{
    if (!text)
        clear();
    else
        std::string::assign(text);
    return *this;
}

StringBase<char> &StringBase<char>::operator=(const StringBase &other)
{
    if (this != &other)
        std::string::assign(other);
    return *this;
}

StringBase<char> &StringBase<char>::operator=(StringBase &&other) noexcept
{
    if (this != &other)
        std::string::operator=(std::move(static_cast<std::string &>(other)));
    return *this;
}

StringBase<char> &StringBase<char>::operator=(char c)
{
    std::string::assign(1, c);
    return *this;
}

StringBase<char> &StringBase<char>::Assign(const char *data, std::size_t length)
{
    if (!data)
        clear();
    else
        std::string::assign(data, length);
    return *this;
}

StringBase<char> &StringBase<char>::AssignWide(const StringBase<wchar_t> &wide)
{
    return AssignWide(wide.data(), wide.size());
}

namespace {

// Switches LC_CTYPE to the UTF-8 locale for one conversion and restores the locale
// in force before, when the switch worked.
class Utf8Ctype {
public:
    Utf8Ctype()
    {
        const char *current = std::setlocale(LC_CTYPE, nullptr);
        std::string before = current ? current : "C";
        if (std::setlocale(LC_CTYPE, "en_US.UTF-8")) {
            previous = before;
            switched = true;
        }
    }
    ~Utf8Ctype()
    {
        if (switched)
            std::setlocale(LC_CTYPE, previous.c_str());
    }

private:
    std::string previous;
    bool switched = false;
};

} // namespace

StringBase<char> &StringBase<char>::AssignWide(const wchar_t *data, std::size_t count)
{
    if (!data || count == 0) {
        clear();
        return *this;
    }
    const std::wstring source(data, count);
    std::string converted;
    bool failed = false;
    {
        Utf8Ctype utf8;
        // Size the area for the whole text: a multibyte character may take up to
        // MB_CUR_MAX bytes, so a fixed 2n + 2 would cut non-ASCII text.
        const std::size_t needed = std::wcstombs(nullptr, source.c_str(), 0);
        if (needed == static_cast<std::size_t>(-1)) {
            failed = true;
        } else {
            converted.assign(needed + 1, '\0');
            const std::size_t written = std::wcstombs(&converted[0], source.c_str(), needed + 1);
            if (written == static_cast<std::size_t>(-1))
                failed = true;
            else
                converted.resize(written);
        }
    }
    if (failed)
        std::string::assign(count, '?');
    else
        std::string::operator=(std::move(converted));
    return *this;
}

namespace {

template<class U> void AppendUnsigned(std::string &s, U value)
{
    char digits[24];
    char *p = digits + sizeof digits;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    s.append(p, digits + sizeof digits);
}

template<class S> void AppendSigned(std::string &s, S value)
{
    typedef typename std::make_unsigned<S>::type U;
    if (value < 0) {
        s.push_back('-');
        // Negate in unsigned arithmetic: the minimum has no positive counterpart.
        AppendUnsigned(s, static_cast<U>(0u - static_cast<U>(value)));
    } else {
        AppendUnsigned(s, static_cast<U>(value));
    }
}

} // namespace

StringBase<char> &StringBase<char>::operator+=(unsigned value)
{
    AppendUnsigned(*this, value);
    return *this;
}

StringBase<char> &StringBase<char>::operator+=(int value)
{
    AppendSigned(*this, value);
    return *this;
}

StringBase<char> &StringBase<char>::operator+=(char c)
{
    push_back(c);
    return *this;
}

StringBase<char> &StringBase<char>::operator+=(unsigned long value)
{
    AppendUnsigned(*this, value);
    return *this;
}

StringBase<char> &StringBase<char>::operator+=(long value)
{
    AppendSigned(*this, value);
    return *this;
}

StringBase<char> &StringBase<char>::operator+=(unsigned long long value)
{
    AppendUnsigned(*this, value);
    return *this;
}

StringBase<char> &StringBase<char>::operator+=(long long value)
{
    AppendSigned(*this, value);
    return *this;
}

const StringBase<char> &StringBase<char>::Empty()
{
    static const StringBase<char> empty("", std::size_t(0));
    return empty;
}

StringOld &StringOld::FormatV(const char *pattern, std::size_t count, const char *const *args)
{
    if (!pattern) {
        clear();
        return *this;
    }
    if (count > 9)
        count = 9;
    // Only the arguments passed are read; %k beyond them (or with a null argument)
    // is the empty text.
    auto replacement = [&](int k) -> const char * {
        if (static_cast<std::size_t>(k) > count || !args || !args[k - 1])
            return "";
        return args[k - 1];
    };
    std::string result;
    const std::size_t n = std::strlen(pattern);
    std::size_t pos = 0;
    while (pos < n) {
        const char *percent = static_cast<const char *>(std::memchr(pattern + pos, '%', n - pos));
        if (!percent) {
            result.append(pattern + pos, n - pos);
            break;
        }
        const std::size_t at = static_cast<std::size_t>(percent - pattern);
        result.append(pattern + pos, at - pos);
        if (at + 1 >= n) { // a '%' at the very end stays
            result.push_back('%');
            break;
        }
        const char c = pattern[at + 1];
        if (c >= '1' && c <= '9')
            result.append(replacement(c - '0'));
        else if (c == '%')
            result.push_back('%');
        else
            result.append(pattern + at, 2); // "%0", "%x", ... stay
        pos = at + 2;
    }
    std::string::operator=(std::move(result));
    return *this;
}

StringOld &StringOld::FormatV(const char *pattern, std::size_t count, va_list args)
{
    if (!pattern) {
        clear();
        return *this;
    }
    if (count > 9)
        count = 9;
    const char *list[9] = {};
    for (std::size_t i = 0; i < count; ++i)
        list[i] = va_arg(args, const char *);
    return FormatV(pattern, count, list);
}

namespace {
StringBase<char> *newLine = nullptr;
} // namespace

const StringBase<char> &NewLine()
{
    if (!newLine) {
        newLine = new StringBase<char>("\n");
        new TSingleton<StringBase<char>>(newLine, &newLine);
    }
    return *newLine;
}

} // namespace vrn
