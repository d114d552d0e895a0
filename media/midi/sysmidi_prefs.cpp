// The MIDI preferences of each driver, "midi@NAME.txt" in the preferences folder:
// read when the driver is added (with "#MD" bound to it), written at quit with the
// letter, offset and switches of every saved port of the driver and the driver's own
// messages. A file is read line by line, and only lines meant for the MIDI system
// are delivered: the file's lines otherwise reach whatever their first word names.
#include <cstdio>
#include <fstream>
#include <sstream>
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
constexpr std::streamoff kMaxPrefsBytes = 1 << 20;

std::string file_name(object *driver)
{
    char name[MAX_FILENAME_CHARS];
    std::snprintf(name, sizeof name, "midi@%s.txt", driver_name(driver)->name);
    return name;
}

bool read_file(const char *name, short folder, std::string &text)
{
    char full[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(folder, name, full) != 0) return false;
    std::ifstream in(full, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxPrefsBytes) return false;
    in.seekg(0);
    text.assign(static_cast<size_t>(size), '\0');
    in.read(text.data(), size);
    return static_cast<bool>(in) || size == 0;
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
long read_messages(const char *name)
{
    short folder = 0;
    if (preferences_path(nullptr, 0, &folder) != 0 || !folder) return -1;
    std::string text;
    if (!read_file(name, folder, text)) return -1;
    binbuf *b = binbuf_new();
    if (!b) return -1;
    ruv_handle h = sysmem_newhandle(static_cast<long>(text.size()));
    if (!h) {
        object_free(b);
        return -1;
    }
    if (!text.empty()) sysmem_copyptr(text.data(), *h, static_cast<long>(text.size()));
    long failed = binbuf_text(b, h, static_cast<long>(text.size()));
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

void read_driver_prefs(object *driver)
{
    symbol *md = gensym("#MD");
    void *previous = md->thing;
    md->thing = driver;
    if (read_messages(file_name(driver).c_str()) != 0 && driver_name(driver) == gensym("portmesh"))
        read_messages("ruvmidiprefs.txt");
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
