// The console: unbuffered output to standard output.
#include "vrn/console.h"

#include <cstdio>

#include "vrn/registry.h"

namespace vrn {

namespace {
// Created by the first console and never deleted: a console made after shut-down
// writes through the same buffer.
ConsoleStreamBuf *consoleBuffer = nullptr;
Console *processConsole = nullptr;

ConsoleStreamBuf *Buffer()
{
    if (!consoleBuffer)
        consoleBuffer = new ConsoleStreamBuf;
    return consoleBuffer;
}
} // namespace

std::streamsize ConsoleStreamBuf::xsputn(const char *text, std::streamsize count)
{
    if (count <= 0)
        return 0;
    if (count == 1)
        std::putc(*text, stdout);
    else
        // fwrite, not printf("%.*s"): the text may hold NUL bytes and be longer than
        // an int can count.
        std::fwrite(text, 1, static_cast<std::size_t>(count), stdout);
    std::fflush(stdout);
    return count;
}

ConsoleStreamBuf::int_type ConsoleStreamBuf::overflow(int_type c)
{
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        const char ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
    }
    return c;
}

Console::Console() : std::iostream(Buffer())
{
}

Console::~Console()
{
    if (processConsole == this)
        processConsole = nullptr;
}

Console *Console::Get()
{
    if (!processConsole)
        processConsole = new Console;
    return processConsole;
}

void Console::Release()
{
    delete processConsole; // the destructor clears the pointer
    processConsole = nullptr;
}

bool Console::Exists()
{
    return processConsole != nullptr;
}

void Console::PressAnyKey()
{
    AutoLock lock(outputLock);
    StringBase<char> text;
    if (LoadMessageText("vrn", 55377, true, text))
        write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace vrn
