// System information from uname, sysconf and /proc: the system's version, the
// process, the processors and memory, the host, the arguments and the environment.
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/charset.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/typedcall.h"

// Gathers facts about the running system and process for callers, read anew on each call from
// uname, sysconf or /proc, except for the application names. Those are worked out once by
// sysinfo_acquire and kept in one static record, which a symbol later points into. The version
// getters share one parser of the kernel release, so they agree with each other. Where a source
// cannot be read, the processor count, the memory size and the argument list fall back to 1, 0 and
// null.
extern char **environ;

namespace {

// Both texts live as long as the process, because sysinfo_getappname hands out the address of one
// of them.
struct AppNames {
    char file[512] = "";
    char executable[256] = "";
};

AppNames &names()
{
    static AppNames n;
    return n;
}

// Returns the text unchanged when the conversion fails. On success the converted copy belongs to
// this function and is freed here.
std::string conform(const std::string &text)
{
    char *out = nullptr;
    long size = 0;
    if (ruvstring_conform(text.data(), static_cast<long>(text.size()), &out, &size) != 0 || !out) return text;
    std::string s(out);
    sysmem_freeptr(out);
    return s;
}

utsname system_name()
{
    utsname u{};
    uname(&u);
    return u;
}

// Scanning stops at the first part that is not a number, and parts not reached stay 0:
// "6.8.0-45-generic" gives 6, 8 and 0, and "6.8" gives the same. Null pointers are skipped.
void version_numbers(long *major, long *minor, long *bugfix)
{
    long parts[3] = {0, 0, 0};
    const utsname u = system_name();
    std::sscanf(u.release, "%ld.%ld.%ld", &parts[0], &parts[1], &parts[2]);
    if (major) *major = parts[0];
    if (minor) *minor = parts[1];
    if (bugfix) *bugfix = parts[2];
}

// Two decimal digits become two hexadecimal ones, so 15 gives 1 * 16 + 5 = 21, which is 0x15. The
// clamp to 0..99 keeps the result within one byte.
long bcd(long v)
{
    if (v < 0) v = 0;
    if (v > 99) v = 99;
    return (v / 10) * 16 + v % 10;
}

}  // namespace

void sysinfo_acquire(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        char exe[4096];
        // readlink writes no terminating zero, so the string is built from the returned length.
        // When the link cannot be read, a fixed name stands in.
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string file = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("Ruv");
        const size_t slash = file.rfind('/');
        if (slash != std::string::npos) file = file.substr(slash + 1);
        std::snprintf(names().file, sizeof names().file, "%s", conform(file).c_str());
        std::snprintf(names().executable, sizeof names().executable, "%s", conform("Ruv").c_str());
    });
}

void sysinfo_getappname(void)
{
    // The names must be filled before the symbol points at them; repeated calls cost nothing more.
    sysinfo_acquire();
    gensym("appname")->thing = names().executable;
}

const char *sysinfo_getosversionstring(void)
{
    // The buffer is static so that the text outlives the call; the next call writes over it.
    static char text[512];
    const utsname u = system_name();
    std::snprintf(text, sizeof text, "Linux %s %s", u.release, u.machine);
    return text;
}

void sysinfo_getosversion(long *major, long *minor, long *bugfix)
{
    version_numbers(major, minor, bugfix);
}

void sysinfo_gestalt_get_sysvers(long *major, long *minor, long *bugfix)
{
    version_numbers(major, minor, bugfix);
}

long sysinfo_gestalt_get_sysv(void)
{
    long major = 0, minor = 0, bugfix = 0;
    version_numbers(&major, &minor, &bugfix);
    // One byte for each part: 6.8.12 gives 0x060812. A part above 99 is held at 99, so 5.15.120
    // gives 0x051599.
    return (bcd(major) << 16) | (bcd(minor) << 8) | bcd(bugfix);
}

symbol *sysinfo_gestalt_get_systemversion(void)
{
    return gensym(system_name().release);
}

long sysinfo_gestalt_get_pid(void)
{
    return static_cast<long>(getpid());
}

symbol *sysinfo_gestalt_get_processname(void)
{
    std::ifstream in("/proc/self/comm");
    std::string name;
    std::getline(in, name);
    return gensym(name.c_str());
}

long sysinfo_gestalt_get_processorcount(void)
{
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? n : 1;
}

int64_t sysinfo_gestalt_get_physicalmemory(void)
{
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    // The widening comes before the multiplication, so the product is computed in 64 bits.
    return pages > 0 && size > 0 ? static_cast<int64_t>(pages) * size : 0;
}

symbol *sysinfo_gestalt_get_hostname(void)
{
    // The last byte is never offered to gethostname, so a name cut short still ends in zero.
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    return gensym(host);
}

atomarray *sysinfo_gestalt_get_arguments(void)
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    if (text.empty()) return nullptr;
    atomarray *out = atomarray_new(0, nullptr);
    if (!out) return nullptr;
    atomarray_flags(out, 1);  // it owns the strings
    // Each argument ends in a zero byte, so "ruv\0a b\0" gives "ruv" and "a b". The final zero
    // adds no empty entry, but an empty argument between two others is kept.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\0', start);
        const std::string arg =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        atom a;
        atom_setobj(&a, string_new(arg.c_str()));
        atomarray_appendatom(out, &a);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

dictionary *sysinfo_gestalt_get_environment(void)
{
    if (!environ || !environ[0]) return nullptr;
    dictionary *d = dictionary_new();
    for (char **e = environ; *e; ++e) {
        // The split is at the first "=", so a value may itself contain "=". Entries without one
        // are left out.
        const char *eq = std::strchr(*e, '=');
        if (!eq) continue;
        const std::string name(*e, static_cast<size_t>(eq - *e));
        long count = 0;
        atom *atoms = nullptr;
        atom_setparse(&count, &atoms, eq + 1);
        dictionary_appendatoms(d, gensym(name.c_str()), count, atoms);
        if (atoms) sysmem_freeptr(atoms);
    }
    return d;
}
