// The console: a stream whose every write reaches standard output at once.
#ifndef VRN_CONSOLE_H
#define VRN_CONSOLE_H

#include <iostream>
#include <streambuf>

#include "vrn/init.h"

namespace vrn {

// Stream buffer without a put area: every character and run of characters goes
// straight to standard output and is flushed.
class ConsoleStreamBuf : public std::streambuf {
public:
    ConsoleStreamBuf() {}
    ~ConsoleStreamBuf() override {}

protected:
    std::streamsize xsputn(const char *text, std::streamsize count) override;
    int_type overflow(int_type c) override;
};

// The process console over the one process-wide console buffer.
class Console : public std::iostream {
public:
    Console();
    ~Console() override;

    // The process console, created on the first call (and again after it was deleted).
    static Console *Get();
    // Deletes the process console when there is one (shut-down, end of program).
    static void Release();
    // Whether a process console exists.
    static bool Exists();

    // Writes the text of message 55377 under the output lock; no line end, no key read.
    virtual void PressAnyKey();

private:
    CriticalSection outputLock;
};

} // namespace vrn

#endif
