// The "vstscan" box: lists the plug-ins of one format from their info files, filtered to
// instruments, effects or the blocked ones, starts scans by the scanner, and passes the
// scan status on from its right outlet. Status arrives on the scan thread; the box
// copies it into atoms and sends it on the main thread, in the order it came.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "scanwright.h"

namespace fs = std::filesystem;

namespace scanwright {

namespace {

// The object header comes first, so a pointer to the box also serves as an object pointer.
struct t_vstscan {
    object ob;
    outlet *names;   // left
    outlet *status;  // right
};

// Stays null until register_box has registered the class; vstscan_new allocates from it.
ruvclass *s_vstscan_class = nullptr;

// Indexed by Format; a listing of blocked plug-ins appends "_blacklisted" to the same word.
const char *const kSelectors[kFormats] = {"plug_vst", "plug_vst3", "plug_au"};

// Which kinds a listing asks for: the words say instruments, effects or the block list.
struct Filter {
    bool effects = true, instruments = true, blocked = false;
};

// A word turns its own kind on, and turns the others off only where no word has set them yet, so
// words add up in whatever order they come. "instrument effect" gives both kinds; "blacklist"
// alone gives only the blocked ones; "blacklist effect" gives effects and blocked ones. Arguments
// that are not symbols are skipped but still count in argc, so a lone number lists both kinds
// without the block list.
Filter filter_of(long argc, atom *argv)
{
    enum class Set { Unset, Yes, No };
    Set e = Set::Unset, i = Set::Unset, b = Set::Unset;
    for (long k = 0; k < argc; k++) {
        if (atom_gettype(argv + k) != atomtype_sym) continue;
        const std::string w = atom_getsym(argv + k)->name;
        if (w == "instrument" || w == "instruments") {
            i = Set::Yes;
            if (e == Set::Unset) e = Set::No;
        } else if (w == "effect" || w == "effects") {
            e = Set::Yes;
            if (i == Set::Unset) i = Set::No;
        } else if (w == "blacklist" || w == "blacklisted") {
            b = Set::Yes;
            if (e == Set::Unset) e = Set::No;
            if (i == Set::Unset) i = Set::No;
        }
    }
    Filter f;
    f.effects = e != Set::No;
    f.instruments = i != Set::No;
    // No words at all ask for everything, the block list too; words it does not know
    // ask for the plug-ins only.
    f.blocked = argc == 0 || b == Set::Yes || (e == Set::No && i == Set::No);
    return f;
}

// Matches part of the text and minds the case, so "Fx|Generator" is an instrument and "synth" is
// not.
bool is_instrument(const char *category)
{
    const std::string c = category;
    for (const char *kind : {"Synth", "Generator", "Instrument"})
        if (c.find(kind) != std::string::npos) return true;
    return false;
}

void send_symbol(t_vstscan *x, const std::string &selector, symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    outlet_anything(x->names, gensym(selector.c_str()), 1, &a);
}

// Answers listvst, listvst3 and listau, telling them apart by the message name. It reads only what
// is on disk at that moment: when the start-up scan goes to the scanner, that runs on its own
// thread and its results show up in a later listing. Plug-ins are sent first, then the blocked
// ones.
void vstscan_list(t_vstscan *x, symbol *s, long argc, atom *argv)
{
    startup_scan();
    const int format = s == gensym("listvst") ? kVst : s == gensym("listvst3") ? kVst3 : kAudioUnit;
    const Filter f = filter_of(argc, argv);
    // Asked without creating: listing a format whose folder is missing sends nothing and leaves
    // the disk as it is.
    const std::string dir = info_folder(format, false);
    if (dir.empty()) return;
    const std::string selector = kSelectors[format];
    const std::string suffix = format_info(format).infosuffix;

    if (f.effects || f.instruments) {
        std::error_code ec;
        std::vector<std::string> files;
        for (const auto &e : fs::directory_iterator(dir, ec)) {
            const std::string name = e.path().filename().string();
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                e.is_regular_file(ec))
                files.push_back(name);
        }
        // Directory iteration has no defined order, so sorting keeps the output the same from one
        // listing to the next.
        std::sort(files.begin(), files.end());
        for (const std::string &file : files) {
            // With both kinds wanted no file needs opening, so plug-ins of unknown category are
            // listed too. With one kind wanted they are left out, which includes those known only
            // from the folder walk, as write_scanned records no category.
            if (!(f.effects && f.instruments)) {
                dictionary *d = read_info(dir + "/" + file);
                if (!d) continue;
                const char *category = nullptr;
                const bool known = dictionary_hasentry(d, gensym("category")) &&
                                   dictionary_getstring(d, gensym("category"), &category) == 0 && category;
                // Judged before the dictionary is freed, so the category text is not used after
                // it.
                const bool instrument = known && is_instrument(category);
                object_free(d);
                if (!known || (instrument ? !f.instruments : !f.effects)) continue;
            }
            // The name is the file name less its suffix: "Foo.vstinfo" has 11 characters, the
            // suffix 8, leaving "Foo".
            send_symbol(x, selector, gensym(file.substr(0, file.size() - suffix.size()).c_str()));
        }
    }
    if (f.blocked) {
        // Written by the import. Its name lacks the info suffix, so the loop above does not list
        // it as a plug-in.
        dictionary *d = read_info(dir + "/_Blacklisted.json");
        if (!d) return;
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_hasentry(d, gensym("blacklist")) &&
            dictionary_getatoms(d, gensym("blacklist"), &ac, &av) == 0)
            for (long k = 0; k < ac; k++)
                outlet_anything(x->names, gensym((selector + "_blacklisted").c_str()), 1, av + k);
        // Freed only after the loop, which sends the atoms obtained from it.
        object_free(d);
    }
}

// Only the first argument matters: partial, full, reset or a number. While a scan is running,
// fullscan returns without starting another.
void vstscan_scan(t_vstscan *, symbol *, long argc, atom *argv)
{
    using Fullscan = long (*)(long, atom *);
    if (auto fullscan = reinterpret_cast<Fullscan>(gensym("##scanwright_fullscan##")->thing))
        fullscan(argc > 0 ? 1 : 0, argv);
}

// Runs on the main thread, queued by vstscan_notify with the four atoms it filled.
void vstscan_output(t_vstscan *x, symbol *, long argc, atom *argv)
{
    outlet_list(x->status, nullptr, argc, argv);
}

symbol *status_symbol(dictionary *d, const char *key)
{
    symbol *s = nullptr;
    if (!d || !dictionary_hasentry(d, gensym(key)) || dictionary_getsym(d, gensym(key), &s) != 0 || !s ||
        !*s->name)
        return gensym("<none>");
    return s;
}

void vstscan_notify(t_vstscan *x, symbol *, symbol *msg, void *, void *data)
{
    if (msg != gensym("scanstatus")) return;
    auto *d = static_cast<dictionary *>(data);
    double progress = -1;
    if (d) {
        progress = 0;
        if (dictionary_hasentry(d, gensym("progress"))) dictionary_getfloat(d, gensym("progress"), &progress);
    }
    atom out[4];
    // Values are taken out here because the sender may free the dictionary once the notification
    // returns, before the queued output runs. The order must match the assist text of the right
    // outlet.
    atom_setfloat(out, progress);
    atom_setsym(out + 1, status_symbol(d, "status"));
    atom_setsym(out + 2, status_symbol(d, "format"));
    atom_setsym(out + 3, status_symbol(d, "current"));
    defer_low(x, reinterpret_cast<method>(vstscan_output), nullptr, 4, out);
}

// The buffer must hold MAX_FILENAME_CHARS characters.
void vstscan_helpname(t_vstscan *, char *name)
{
    std::snprintf(name, MAX_FILENAME_CHARS, "vstscan");
}

// For outlets, index 0 is the left one with the names; any other index gets the status text.
void vstscan_assist(t_vstscan *, void *, long m, long a, char *text)
{
    if (!text) return;
    if (m == ASSIST_INLET)
        std::snprintf(text, ASSIST_BUFSIZE, "(symbol) scan, listvst, listvst3, listau");
    else if (a == 0)
        std::snprintf(text, ASSIST_BUFSIZE, "(list) plug_vst/plug_vst3/plug_au <pluginname (symbol)>");
    else
        std::snprintf(text, ASSIST_BUFSIZE,
                      "(list) <progress (float)> <status (symbol)> <format (symbol)> <plugin (symbol)>");
}

void *vstscan_new(symbol *, long, atom *)
{
    auto *x = static_cast<t_vstscan *>(object_alloc(s_vstscan_class));
    if (!x) return nullptr;
    // Made right to left: the last outlet made is the left one.
    x->status = outlet_new(x, nullptr);
    x->names = outlet_new(x, nullptr);
    // Attaching is what makes vstscan_notify receive the scan status. Without a status object the
    // box still lists plug-ins.
    if (object *status = status_object()) object_attach_byptr_register(x, status, gensym("nobox"));
    return x;
}

// Detaches so that a scan still running does not notify a box that is gone.
void vstscan_free(t_vstscan *x)
{
    if (object *status = status_object()) object_detach_byptr(x, status);
}

}  // namespace

void register_box()
{
    ruvclass *c =
        class_new("vstscan", reinterpret_cast<method>(vstscan_new), reinterpret_cast<method>(vstscan_free),
                  sizeof(t_vstscan), nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(vstscan_scan), "scan", atomtype_gimme, 0);
    // One method serves all three names, so a name added here must also be told apart in
    // vstscan_list, which takes unknown ones for AudioUnits.
    for (const char *name : {"listvst", "listvst3", "listau"})
        class_addmethod(c, reinterpret_cast<method>(vstscan_list), name, atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(vstscan_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(vstscan_helpname), "helpname", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(vstscan_assist), "assist", atomtype_cant, 0);
    // A class that could not be registered is freed here, and s_vstscan_class is left unset.
    if (class_register(gensym("box"), c) != 0) {
        class_free(c);
        return;
    }
    s_vstscan_class = c;
}

}  // namespace scanwright
