// The MIDI preferences of each driver, "midi@NAME.txt" in the preferences folder:
// read when the driver is added (with "#MD" bound to it), written at quit with the
// letter, offset and switches of every saved port of the driver and the driver's own
// messages. A file is read line by line, and only lines meant for the MIDI system
// are delivered: the file's lines otherwise reach whatever their first word names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "media/midi/sysmidi_internal.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace ruv::midi {

namespace {

// A preferences file longer than this is no MIDI preferences file.
constexpr off_t kMaxPrefsBytes = 1 << 20;

std::string file_name(object *driver)
{
    char name[MAX_FILENAME_CHARS];
    std::snprintf(name, sizeof name, "midi@%s.txt", driver_name(driver)->name);
    return name;
}

// The whole text of a file of the folder, in a new handle; null when it cannot be read.
ruv_handle read_file(const char *name, short folder, long *size)
{
    char full[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(folder, name, full) != 0) return nullptr;
    int fd = ::open(full, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    ruv_handle h = nullptr;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxPrefsBytes) {
        long want = static_cast<long>(st.st_size);
        h = sysmem_newhandle(want);
        long got = 0;
        while (h && got < want) {
            ssize_t n = ::read(fd, *h + got, static_cast<size_t>(want - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        if (h && got != want) {
            sysmem_freehandle(h);
            h = nullptr;
        }
        *size = want;
    }
    ::close(fd);
    return h;
}

bool separator(const atom &a)
{
    return a.type == atomtype_semi || a.type == atomtype_comma;
}

symbol *sym(const atom &a)
{
    return a.type == atomtype_sym ? a.value.v_sym : nullptr;
}

// Lines for the application object's "midi", for the manager and for the driver whose
// file this is; every other line is skipped.
void deliver(const atom *atoms, long count)
{
    symbol *head = sym(atoms[0]);
    if (!head) return;
    if (head == gensym("ruv")) {
        if (count < 2 || sym(atoms[1]) != gensym("midi")) return;
    } else if (head != gensym("#SM") && head != gensym("#MD")) {
        return;
    }
    auto *to = static_cast<object *>(head->thing);
    if (!to || object_isnogood(to)) return;
    if (count >= 2 && sym(atoms[1])) typedmess(to, sym(atoms[1]), count - 2, const_cast<atom *>(atoms + 2));
}

// 0 when the file was read.
long read_messages(const char *name, short folder)
{
    long size = 0;
    ruv_handle h = read_file(name, folder, &size);
    if (!h) return -1;
    binbuf *b = binbuf_new();
    if (!b) {
        sysmem_freehandle(h);
        return -1;
    }
    long failed = binbuf_text(b, h, size);
    sysmem_freehandle(h);
    long count = 0;
    atom *atoms = nullptr;
    if (failed || binbuf_copyatoms(b, &count, &atoms) != 0) {
        object_free(b);
        return -1;
    }
    object_free(b);
    set_reading_prefs(true);
    for (long i = 0, start = 0; i <= count; ++i) {
        if (i < count && !separator(atoms[i])) continue;
        if (i > start) deliver(atoms + start, i - start);
        start = i + 1;
    }
    set_reading_prefs(false);
    if (atoms) sysmem_freeptr(atoms);
    return 0;
}

void add(textpreferences *buf, std::vector<atom> atoms)
{
    textpreferences_addatoms(buf, static_cast<long>(atoms.size()), atoms.data());
}

atom S(const char *name)
{
    atom a;
    atom_setsym(&a, gensym(name));
    return a;
}

atom S(symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    return a;
}

atom L(long n)
{
    atom a;
    atom_setlong(&a, n);
    return a;
}

void add_ports(textpreferences *buf, Manager *m, object *driver, long isinput)
{
    const char *direction = isinput ? "innum" : "outnum";
    const long output = isinput ? 0 : 1;
    for (long i = 0, n = port_count(m, isinput); i < n; ++i) {
        midiportinfo *p = port_at(m, i, isinput);
        if (p->driver != driver || !p->saved) continue;
        // Read back, this makes the port again through its driver.
        if (p->created)
            add(buf, {S("#SM"), S(isinput ? "createinport" : "createoutport"), S(p->name),
                      S(driver_name(driver))});
        add(buf, {S("#SM"), S("portabbrev"), S(direction), S(p->name), L(p->abbrev)});
        add(buf, {S("#SM"), S("portoffset"), S(direction), S(p->name), L(p->offset)});
        add(buf, {S("#SM"), S("portenable"), S(p->name), L(p->enabled), L(output)});
        add(buf, {S("#SM"), S("mappingenable"), S(p->name), L(p->mappingenable), L(output)});
    }
}

}  // namespace

void read_driver_prefs(object *driver, short folder)
{
    if (!folder && (preferences_path(nullptr, 0, &folder) != 0 || !folder)) return;
    symbol *md = gensym("#MD");
    void *previous = md->thing;
    md->thing = driver;
    if (read_messages(file_name(driver).c_str(), folder) != 0 && driver_name(driver) == gensym("portmesh"))
        read_messages("ruvmidiprefs.txt", folder);
    md->thing = previous;
}

void write_driver_prefs(Manager *m, object *driver)
{
    short folder = 0;
    if (preferences_path(nullptr, 1, &folder) != 0 || !folder) return;
    textpreferences *buf = textpreferences_open();
    if (!buf) return;
    add(buf, {S("ruv"), S("midi"), S("driverselect"), S("")});
    add_ports(buf, m, driver, 1);
    add_ports(buf, m, driver, 0);
    symbol *md = gensym("#MD");
    void *previous = md->thing;
    md->thing = driver;
    if (method fn = driver_method(driver, "saveprefs"))
        reinterpret_cast<void (*)(object *, symbol *, textpreferences *)>(fn)(driver, md, buf);
    md->thing = previous;
    textpreferences_close(buf, file_name(driver).c_str(), folder);
}

}  // namespace ruv::midi
