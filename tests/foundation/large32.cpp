// The i386 foundation past 2038 and past 2 GiB: 32-bit times up to 2136 give
// their own dates, dates after 2038 are valid, and a file of 3 GiB is found,
// opened, read at its end and given its times. A plain 32-bit program: exit
// code 0 when every check holds, each failed one printed.
#include <vrn>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

int failures = 0;

void Check(bool ok, const std::string &what)
{
    if (!ok) {
        ++failures;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

std::string Text(const std::exception &e)
{
    return e.what();
}

std::string Fields(vrn::DateTime &point)
{
    vrn::DateTimeFields f = {};
    point.GetFields(f);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u day %u", f.year, f.month,
        f.day, f.hour, f.minute, f.second, f.dayOfWeek);
    return buffer;
}

// 32-bit times beyond the 31 bits of seconds since 1970.
void Times()
{
    struct Case {
        std::uint32_t time32;
        const char *fields;
    };
    for (const Case &c : {Case {1200798847u, "2038-01-19 03:14:07 day 2"},
             Case {1200798848u, "2038-01-19 03:14:08 day 2"},
             Case {1262304000u, "2040-01-01 00:00:00 day 0"},
             Case {0xFFFFFFFEu, "2136-02-07 06:28:14 day 2"}}) {
        const std::string name = "32-bit time " + std::to_string(c.time32);
        time_t seconds = 0;
        vrn::Time32ToTime(&c.time32, &seconds);
        Check(static_cast<long long>(seconds) == c.time32 + 946684800LL, name + ": seconds");
        try {
            vrn::DateTime point(&c.time32, 0);
            const std::string got = Fields(point);
            Check(got == c.fields, name + ": " + got);
            std::uint32_t back = 0;
            point.GetTime(&back);
            Check(back == c.time32, name + ": back " + std::to_string(back));
        } catch (const std::exception &e) {
            Check(false, name + ": " + Text(e));
        }
    }
}

// Dates after 2038 are dates like any other.
void Dates()
{
    struct Case {
        unsigned year, month, day, hour, minute, second;
        std::uint32_t time32;
        const char *text;
    };
    for (const Case &c : {Case {2038, 1, 19, 3, 14, 8, 1200798848u, "38Jan19/03:14:08"},
             Case {2038, 6, 1, 0, 0, 0, 1212278400u, "38Jun01/00:00:00"},
             Case {2039, 12, 31, 23, 59, 59, 1262303999u, "39Dec31/23:59:59"},
             Case {2100, 6, 1, 0, 0, 0, 3168806400u, "00Jun01/00:00:00"}}) {
        const std::string name =
            std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day);
        try {
            vrn::DateTime::CheckDate(
                static_cast<int>(c.year), static_cast<int>(c.month), static_cast<int>(c.day));
            vrn::DateTime point(c.year, c.month, c.day, c.hour, c.minute, c.second, 0, 0);
            std::uint32_t time32 = 0;
            point.GetTime(&time32);
            Check(time32 == c.time32, name + ": 32-bit time " + std::to_string(time32));
            vrn::DateTime back(&time32, 0);
            const std::string text = back.GetDateText(true).c_str();
            Check(text == c.text, name + ": " + text);
        } catch (const std::exception &e) {
            Check(false, name + ": " + Text(e));
        }
    }
    // 2100 is no leap year.
    bool refused = false;
    try {
        vrn::DateTime::CheckDate(2100, 2, 29);
    } catch (const vrn::Exception &e) {
        refused = e.GetCode() == 1313;
    }
    Check(refused, "2100-2-29 refused");
}

// A sparse file of 3 GiB with a mark in its last bytes.
void LargeFile()
{
    const unsigned long long size = 3ull << 30;
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/parvex-large32-XXXXXX";
    // The 64-bit calls, so that the file is made whatever the build's offsets.
    const int fd = mkstemp64(&path[0]);
    if (fd < 0) {
        Check(false, "scratch file: " + std::string(std::strerror(errno)));
        return;
    }
    const bool made = ftruncate64(fd, static_cast<off64_t>(size)) == 0 &&
        pwrite64(fd, "end", 3, static_cast<off64_t>(size - 3)) == 3;
    close(fd);
    Check(made, "sparse file of 3 GiB: " + std::string(std::strerror(errno)));
    if (made) {
        const vrn::FileString name(path.c_str());
        Check(name.IsFile(), "IsFile of the large file");
        try {
            vrn::File file(name);
            file.Open(0x2001);
            Check(file.GetSize() == size, "File::GetSize " + std::to_string(file.GetSize()));
        } catch (const std::exception &e) {
            Check(false, "File::Open: " + Text(e));
        }
        try {
            vrn::FileImplStream stream;
            stream.Open(path.c_str(), 3);
            Check(stream.GetSize64() == size, "GetSize64 " + std::to_string(stream.GetSize64()));
            stream.Seek(static_cast<std::int64_t>(size - 3));
            char mark[4] = {};
            Check(stream.Read(mark, 3) == 3 && std::strcmp(mark, "end") == 0, "the last bytes");
            // File times past 2038 go through as they are.
            const std::uint32_t changed = 0, accessed = 1200798848u, modified = 1262304000u;
            stream.SetTime(changed, accessed, modified);
            std::uint32_t c = 0, a = 0, m = 0;
            stream.GetTime(c, a, m);
            Check(a == accessed && m == modified,
                "file times " + std::to_string(a) + " " + std::to_string(m));
        } catch (const std::exception &e) {
            Check(false, "the large file's stream: " + Text(e));
        }
    }
    unlink(path.c_str());
}

} // namespace

int main()
{
    Check(sizeof(time_t) == 8, "time_t of " + std::to_string(sizeof(time_t)) + " bytes");
    Check(sizeof(off_t) == 8, "off_t of " + std::to_string(sizeof(off_t)) + " bytes");
    Times();
    Dates();
    LargeFile();
    if (failures != 0)
        return 1;
    std::printf("all checks hold\n");
    return 0;
}
