// The application object's message table: every message it answers, in its order,
// with the argument types the kernel checks before a handler runs ("call only" rows
// can be called by other code but not sent), and whether the reference leaves the
// message out ("undocumented"). The handlers of the families whose modules live
// elsewhere join as those modules arrive; until then such a row is accepted and does
// nothing.
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/appobject.h"
#include "app/shell/appobject_internal.h"
#include "app/shell/appobject_runtime.h"
#include "app/shell/appquit.h"
#include "app/shell/debugger.h"
#include "app/shell/platform.h"
#include "app/shell/sysabout.h"
#include "browser/categories/objects_categoryowner.h"
#include "editor/components/fontpanel.h"
#include "editor/console/console.h"
#include "kernel/objects/class_internal.h"
#include "kernel/system/apphooks.h"
#include "patcher/view/components/clue.h"
#include "patcher/view/magnifier.h"
#include "ruv/atom.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/coloreditor.h"
#include "ruv/dialogs.h"
#include "ruv/fontinfo.h"
#include "ruv/fontmap.h"
#include "ruv/ipc.h"
#include "ruv/jcommand.h"
#include "ruv/legacyhelpers.h"
#include "ruv/lesson.h"
#include "ruv/loader.h"
#include "ruv/msgdebug.h"
#include "ruv/newobj.h"
#include "ruv/objdata.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysmidi.h"
#include "ruv/tour.h"
#include "ruv/typedcall.h"
#include "ruv/wiretap.h"

namespace appobject {

namespace {

// Erases a handler's signature so that handlers with different parameters can sit in one table.
// From here on the compiler no longer compares a handler with its row: the Args value beside it in
// kRows has to describe the real parameters, and changing one means changing the other.
template <typename F>
method M(F fn)
{
    // The result may be stored and passed around freely, but it has to be converted back to the
    // handler's own type before it is called. The intermediate void (*)(void) is the form that
    // GCC's function-cast warning accepts for any signature.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// ---- rows without an effect of their own -----------------------------------------

// Accepted on purpose: legacy messages and commands this object leaves alone.
void *accept(AppObject *)
{
    // Rows of several shapes share this handler, among them kInt, kFloat, kSymSymIntOpt and
    // kAtoms. It declares just the object, so whatever else a row admits is left unread, and the
    // argument types in the row serve only to decide which messages are accepted.
    return nullptr;
}

// Accepted until the module that carries the message out exists.
void *later(AppObject *)
{
    // The kAtomsReturn rows "extra" and "extrapackage" also land here. Their result atom is not
    // written, so a caller should set it beforehand if it means to read it.
    return nullptr;
}

// "openlesson" name: the lesson document of that name on the search path, shown.
void *openlesson(AppObject *, symbol *, long argc, atom *argv)
{
    // The atoms go on unparsed, with no test here for a missing or non-symbol name.
    ruv_openlesson(argc, argv);
    return nullptr;
}

// "exportobjects" [file name]: the object list of the file index, to a file of the
// default folder or to the console.
void *exportobjects(AppObject *, symbol *filename)
{
    // The row is kSymOpt, so the message also arrives without a file name. In that case the symbol
    // is the kernel's default one, and it is passed on as it is.
    ruv_exportobjects(filename);
    return nullptr;
}

// "addobjecttocategory" class category / "setbadgeforcategory" category badge: the
// object category table.
void *addobjecttocategory(AppObject *, symbol *classname, symbol *category)
{
    // The class comes first and the category second, the reverse of "oblist", which names the
    // category first. Both rows take plain symbols, so nothing would report a swapped pair.
    objdata_addobjecttocategory(classname, category);
    return nullptr;
}

// The category is the first argument here, unlike in addobjecttocategory above. Both symbols are
// required by the row's kSymSym.
void *setbadgeforcategory(AppObject *, symbol *category, symbol *badge)
{
    objdata_setcategorybadge(category, badge);
    return nullptr;
}

// "showtour" NAME: the guided tour of that document.
void *showtour(AppObject *, symbol *name)
{
    // gensym gives one symbol for each text, so comparing pointers is enough to recognise the
    // empty name. A null or empty name starts no tour and reports nothing.
    if (name && name != gensym("")) ruv_showtour(name);
    return nullptr;
}

// "startuptour" (when the preference is on) and "forcestartuptour" (always), or
// "startuptour forcestartuptour": the start-up tour.
void *startuptour(AppObject *, symbol *s, long argc, atom *argv)
{
    // Two rows share this handler, so s tells which of the two messages was sent.
    // "forcestartuptour" matches by selector; "startuptour forcestartuptour" has s = startuptour,
    // argc = 1, and matches by its first atom; a bare "startuptour" matches neither and passes 0
    // below. argc and argv are tested before the atom is read.
    const bool force = s == gensym("forcestartuptour") ||
                       (argc > 0 && argv && atom_getsym(argv) == gensym("forcestartuptour"));
    ruv_startuptour(force ? 1 : 0);
    return nullptr;
}

// "clean": every document window's patcher is marked clean.
void *clean(AppObject *)
{
    // Nothing is asked and nothing is saved here: the call changes only how the documents are
    // marked.
    wind_allclean();
    return nullptr;
}

// ---- the console ---------------------------------------------------------------------

void ruvwindow(AppObject *, symbol *, long argc, atom *argv)
{
    // The window is shown first and the report follows. The atoms are handed over whole because
    // the menu item's id is expected as the first one; the "window" handler passes argv + 1
    // instead, since its id is the second atom. Sent with no atoms, the message still shows the
    // console, and the report returns at once.
    ruvwindowcontroller_showstandalone();
    windowmenu_report(argc, argv);
}

// Follows the same pattern as ruvwindow: carry out the command, then let the custom menu bar hear
// which Window-menu item was chosen. The report sends nothing when the first atom is not an
// integer, or when its item is not found.
void showclue(AppObject *, symbol *, long argc, atom *argv)
{
    jclue_show();
    windowmenu_report(argc, argv);
}

// The third of the handlers that act and then report. Leaving out the report would not change what
// happens to the windows, but the object bound to "menubar" would no longer receive
// "windowmenuindex" for this item.
void bringalltofront(AppObject *, symbol *, long argc, atom *argv)
{
    cocoa_utils_bringalltofront();
    windowmenu_report(argc, argv);
}

// The row is kAtoms, so arguments are admitted, but none is read: the whole console is cleared
// whatever is sent along.
void clearruvwindow(AppObject *, symbol *, long, atom *)
{
    ruvwindowcontroller_clearall();
}

// ---- the magnifier -------------------------------------------------------------------

void magnifier(AppObject *, symbol *, long, atom *)
{
    // One message serves for both directions, so a sender cannot ask for a definite state; sending
    // it twice undoes the first.
    magnifier_toggle();
}

// ---- interface colours ----------------------------------------------------------------

void listcolorfiles(AppObject *x, t_jmenu *menu, t_jcommand *command)
{
    // A "call only" row: the menu code calls it with two pointers, which a sent message could not
    // carry. The cast holds because AppObject starts with its object member.
    coloreditor_listcolorfiles(reinterpret_cast<object *>(x), menu, command);
}

// ---- About window and support information -------------------------------------------

void about(AppObject *, symbol *, long, atom *)
{
    sysabout_show();
}

// Reached through the message "copysupportinfotoclipboard"; this wrapper exists under another name
// so as not to clash with the function it calls.
void supportinfo(AppObject *x)
{
    copysupportinfotoclipboard(x);
}

// ---- overdrive lock ----------------------------------------------------------------

char g_lockpreempt = 0;
// The overdrive state, 0 or 1, recorded by the lock that takes g_lockpreempt from 0 to 1 and put
// back by the unlock that returns it to 0. It has a meaning only while the depth is above 0.
char g_savepreempt = 0;

// Reduces the attribute to 0 or 1, so the result fits the char it is saved in and can be used
// directly as a preempt value.
long overdrive_now(AppObject *x)
{
    return object_attr_getlong(x, gensym("overdrive")) != 0 ? 1 : 0;
}

// A later lock may switch overdrive on, never off while it is on.
void lockoverdrive(AppObject *x, long n)
{
    // Read before preempt runs below, since that call changes the state being asked about.
    const long on = overdrive_now(x);
    // Only the outermost lock records the state. If nested locks did so too, they would save a
    // value set by an earlier lock, and the user's own setting would be lost at the last unlock.
    if (g_lockpreempt == 0) g_savepreempt = (char)on;
    // With overdrive on, a first lock with n = 0 sees depth 0, so value is 0 and overdrive goes
    // off. A second lock with n = 1 switches it on. A third with n = 0 sees depth 2 and on = 1, so
    // value becomes 1 and overdrive stays on.
    const long value = (g_lockpreempt > 0 && n == 0 && on) ? 1 : n;
    // Raised after the two tests above, which both need the depth as it was before this lock.
    ++g_lockpreempt;
    preempt(x, value);
    // While a lock holds it, the user cannot switch overdrive.
    jmenu_command_enable(gensym("overdrive"), 0);
}

// Takes one lock away. While others remain, n decides the state: overdrive goes to 0 when n is
// non-zero and it is on at that moment, and to 1 in the other cases. For the last unlock n has no
// effect, because the saved state is restored.
void unlockoverdrive(AppObject *x, long n)
{
    // An unlock without a matching lock is ignored. Otherwise the depth would fall below 0, and a
    // stale saved value could overwrite the user's setting.
    if (g_lockpreempt <= 0) return;
    --g_lockpreempt;
    // Depth 0 means that the outermost lock has ended. For two nested locks the depth goes 2, 1,
    // 0, and only the second unlock comes through here.
    if (g_lockpreempt == 0) {
        preempt(x, g_savepreempt);
        // The command becomes available again only at this point, so the user cannot switch
        // overdrive between an inner unlock and the last one.
        jmenu_command_enable(gensym("overdrive"), 1);
    } else
        preempt(x, (n && overdrive_now(x)) ? 0 : 1);
}

// ---- the message debugger's commands -------------------------------------------------

void showwatchpoints(AppObject *)
{
    // "showwiretaps" and "showwatchpoints" both point here, so the two messages open the same
    // window.
    tapcontroller_show();
}

void *midisetup(AppObject *)
{
    midisetup_show();
    return nullptr;
}
// One window inspecting the preferences; a second request brings the same one forward.
void *preferences(AppObject *)
{
    // Without a preferences object there is nothing to inspect, and no window is made. The object
    // is borrowed: it is not freed here.
    object *store = preferences_object();
    if (!store) return nullptr;
    atom a;
    atom_setobj(&a, store);
    // The preferences object travels as the one creation argument of the "singleinspector" class
    // in the "nobox" name space. The new object, or null if none was made, is returned to the
    // caller.
    return object_new_typed(gensym("nobox"), gensym("singleinspector"), 1, &a);
}

void removeallwiretaps(AppObject *)
{
    wiretap_removeall();
}

// The trace commands from here to tracepause stand in kAtoms rows, so a sender may add arguments,
// but the handlers declare only the object and act the same whatever comes with the message.
void traceenable(AppObject *)
{
    trace_enable(1);
}
// Shares trace_enable with the handler above and differs only in the flag, so repeating either
// message asks for the same state again.
void tracedisable(AppObject *)
{
    trace_enable(0);
}
void tracestep(AppObject *)
{
    msg_debug_step();
}
void tracecontinue(AppObject *)
{
    msg_debug_autocontinue();
}
void traceabort(AppObject *)
{
    msg_debug_abort();
}
void tracepause(AppObject *)
{
    msg_debug_pause();
}
// Unlike its neighbours this is a kInt row: the message needs a number, which is passed on without
// being reduced to 0 or 1.
void traceautostep(AppObject *, long on)
{
    msg_debug_setautostep(on);
}

// ---- documents ---------------------------------------------------------------------

void newtable(AppObject *, symbol *, long, atom *)
{
    // The message is still in the table, so sending it gives this report; no table is made.
    bug("ruv_newtable: no longer supported");
}

// ---- registration of types, names, paths and fonts --------------------------------

void fileformat(AppObject *, symbol *, long argc, atom *argv)
{
    fileformat_addatoms(argc, argv);
}

// "definesubstitution <word> <text...>": typing the word alone into an object box
// gives the whole text.
void definesubstitution(AppObject *, symbol *, long argc, atom *argv)
{
    // Needs the word and at least one atom of text, and the word has to be a symbol. The argument
    // count and the pointer are tested first because argv[0] is read in the same condition. A
    // message that fails is dropped without a report.
    if (argc < 2 || !argv || argv[0].type != atomtype_sym) return;
    // For "definesubstitution m metro 500", argc is 3: the word is "m", and the text is the 2
    // atoms starting at argv + 1.
    substitute_set(argv[0].value.v_sym, argc - 1, argv + 1);
}

// This handler and the three after it take the same pair, the font to replace and then its
// replacement, and differ only in the fontmap function they call. Both symbols are required by the
// rows.
void fontmap(AppObject *, symbol *from, symbol *to)
{
    fontmap_add(from, to);
}
void genericfontmap(AppObject *, symbol *from, symbol *to)
{
    fontmap_addgeneric(from, to);
}
void savefontmap(AppObject *, symbol *from, symbol *to)
{
    fontmap_addsave(from, to);
}
void genericsavefontmap(AppObject *, symbol *from, symbol *to)
{
    fontmap_addsavegeneric(from, to);
}

// "setdefaultstylecolor <attribute> <values...>" and "resetdefaultstyle": the values
// of the global default style.
void setdefaultstylecolor(AppObject *, symbol *, long argc, atom *argv)
{
    // One atom is enough here, unlike in definesubstitution: an attribute name alone passes a
    // count of 0 values on to style_setdefaultvalue. A first atom that is not a symbol ends the
    // call silently.
    if (argc < 1 || !argv || argv[0].type != atomtype_sym) return;
    style_setdefaultvalue(argv[0].value.v_sym, argc - 1, argv + 1);
}
void resetdefaultstyle(AppObject *, symbol *, long, atom *)
{
    style_resetdefault();
}

// "objectfile <object> <file> [help]": where an object name is defined.
void objectfile(AppObject *, symbol *objectname, symbol *filename, symbol *helpname, symbol *)
{
    // The help name is optional. When its text is empty it is turned into a null pointer, so the
    // name table receives either a real name or none. The row admits a fourth symbol as well,
    // which is accepted and not read.
    nametab_add(objectname, filename, helpname && *helpname->name ? helpname : nullptr, 0);
}

// Content sniffers made by message: "definesniffer <type> <text>" gives a file whose
// suffix is not registered that type when its first bytes are the text.
struct TextSniffer {
    // The file type as fileformat_symtofiletype gave it. In this list it stands for a successful
    // match, which sniff_text tells apart from its 0 for "no match".
    long type;
    // The program's own copy of the text, compared byte for byte and with regard to case.
    // definesniffer refuses an empty one.
    std::string head;
};
// The list is made at its first use and never deleted, so it is still there for a sniff that
// happens while static objects are being destroyed.
std::vector<TextSniffer> &text_sniffers()
{
    static auto *list = new std::vector<TextSniffer>();
    return *list;
}
// One callback stands for the whole list of texts: it is registered once and walks the list on
// each call. The file's name, its first parameter, plays no part in the decision.
long sniff_text(const char *, const unsigned char *head, long size)
{
    // The first match in order of definition wins, so a short text hides a longer one defined
    // later: with "AB" defined before "ABCD", a file starting "ABCD" gets the type of "AB". The
    // size test comes before memcmp, so a head with fewer bytes than the text is passed over and
    // not read past its end.
    for (const TextSniffer &t : text_sniffers())
        if ((size_t)size >= t.head.size() && !std::memcmp(head, t.head.data(), t.head.size())) return t.type;
    return 0;
}

void definesniffer(AppObject *x, symbol *, long argc, atom *argv)
{
    long type = 0;
    // The order of these tests matters: the count guards the reading of both atoms, and the symbol
    // checks guard the look-ups by name. The last one refuses an empty text, because comparing 0
    // bytes succeeds and would give this type to whatever file reached the entry.
    if (argc < 2 || atom_gettype(argv) != atomtype_sym || atom_gettype(argv + 1) != atomtype_sym ||
        fileformat_symtofiletype(atom_getsym(argv), &type) != 0 || !*atom_getsym(argv + 1)->name) {
        object_error((object *)x, "definesniffer: needs a file type and the text its files begin with");
        return;
    }
    // Registers the callback with the first definition only; later ones just lengthen the list it
    // walks. The test has to stay ahead of push_back, since afterwards the list is no longer
    // empty.
    if (text_sniffers().empty()) fileformat_definesniffer(sniff_text);
    // The text is copied into a std::string up to its terminating zero, so a sniffer made by
    // message cannot contain a zero byte.
    text_sniffers().push_back({type, atom_getsym(argv + 1)->name});
}

// "definekind <kind> <types...>"
void definekind(AppObject *x, symbol *, long argc, atom *argv)
{
    // Only the name is required. A message with a name and no types goes on and defines the kind
    // with an empty list.
    if (argc < 1 || atom_gettype(argv) != atomtype_sym) {
        object_error((object *)x, "definekind: needs a kind name and its file types");
        return;
    }
    std::vector<long> types;
    // Starts at 1 because atom 0 is the kind's name.
    for (long i = 1; i < argc; ++i) {
        long type = 0;
        // Atoms that are not symbols, and symbols that name no known type, are left out without a
        // report. With three types of which one is unknown, the kind is defined with the other
        // two.
        if (atom_gettype(argv + i) == atomtype_sym &&
            fileformat_symtofiletype(atom_getsym(argv + i), &type) == 0)
            types.push_back(type);
    }
    // The array belongs to the local vector and is gone when this handler returns. With no types
    // the count is 0, and the pointer may be null.
    filekind_define(atom_getsym(argv)->name, (long)types.size(), types.data());
}

void dumpkinds(AppObject *)
{
    filekind_dump();
}

void favoritefont(AppObject *, symbol *name)
{
    fontpanel_addfavorite(name);
}

// "oblist <category> <class>": the class joins the category.
void oblist(AppObject *, symbol *category, symbol *classname, symbol *)
{
    // The message gives the category before the class. Its optional third symbol is admitted by
    // the row but not used.
    finder_symaddclass(nullptr, category, classname);
}

// The folder a path text names, or 0.
short folder_named(symbol *text)
{
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    // Null, empty and overlong texts give 0 before the path is parsed. A text of exactly
    // MAX_PATH_CHARS characters is refused too, as its terminating zero would no longer fit in a
    // buffer of that size.
    if (!text || !*text->name || std::strlen(text->name) >= MAX_PATH_CHARS) return 0;
    // A name left over after the parse means that the text leads to something inside a folder and
    // not to the folder itself, so that counts as "no folder" too.
    if (path_frompathname(text->name, &path, name) != 0 || name[0]) return 0;
    return path;
}

// The first folder becomes the search path; the others join it.
void set_searchpath(long argc, atom *argv, short recursive)
{
    // Stays true until a folder has actually been found, not merely until the first atom has been
    // seen.
    bool first = true;
    for (long i = 0; i < argc; ++i) {
        // Numbers and other atoms are passed over silently; only a symbol that names no folder is
        // reported.
        if (atom_gettype(argv + i) != atomtype_sym) continue;
        const short folder = folder_named(atom_getsym(argv + i));
        // A missing folder does not end the message. Given a missing folder, then A, then B, the
        // first is reported, A replaces the search path and B is added to it. If no atom names a
        // folder, the search path is left as it was.
        if (!folder) {
            error("setsearchpath: %s: no such folder", atom_getsym(argv + i)->name);
            continue;
        }
        if (first)
            path_setsearchpath(folder, recursive);
        else
            path_addpath(folder, recursive, 0);
        // Reached only after a folder was used, because both skips above go straight to the next
        // atom. Clearing the flag earlier would let a bad first entry turn the replacement into an
        // addition.
        first = false;
    }
}

void setsearchpath(AppObject *, symbol *, long argc, atom *argv)
{
    // The final 1 asks for subfolders to be included, for the first folder and the added ones
    // alike; the next handler passes 0 and is otherwise the same.
    set_searchpath(argc, argv, 1);
}

void setsearchpath_nonrecursive(AppObject *, symbol *, long argc, atom *argv)
{
    set_searchpath(argc, argv, 0);
}

void sethelppath(AppObject *, symbol *text)
{
    // A text that names no folder leaves the help path unchanged and, unlike in set_searchpath,
    // gives no message. The same holds when the optional argument is left out and arrives empty.
    if (const short folder = folder_named(text)) path_sethelppath(folder, 1);
}

void addfiletosearchpath(AppObject *, symbol *file)
{
    // An overlong name is dropped silently. The symbol is read without a null test because the
    // row's kSym makes the argument compulsory.
    if (std::strlen(file->name) < MAX_PATH_CHARS) path_addfile(file->name);
}

void removefilefromsearchpath(AppObject *, symbol *file)
{
    // Applies the same length limit as the handler above, so a name too long to have been added is
    // not looked for either.
    if (std::strlen(file->name) < MAX_PATH_CHARS) path_removefile(file->name);
}

void fontinfo(AppObject *, long number, symbol *name)
{
    // The font number arrives as a long and is narrowed to a short, so only values within a
    // short's range keep their meaning.
    fontinfo_add(nullptr, (short)number, name->name);
}

void sendapppath(AppObject *, symbol *receiver)
{
    char name[MAX_PATH_CHARS];
    // If the application's folder cannot be written as a path, nothing is sent, so a receiver
    // should not count on an answer.
    if (path_topathname(path_getapppath(), "", name) != 0) return;
    const size_t length = std::strlen(name);
    // Adds a closing slash when there is none, provided that it and the terminating zero fit: at
    // length sizeof name - 1 the buffer is full and the path stays as it is. The receiver can then
    // append a file name directly.
    if (length + 1 < sizeof name && (length == 0 || name[length - 1] != '/')) std::strcat(name, "/");
    // The path itself is the selector of the reply, with no arguments, so the receiver sees a
    // message whose name is the folder.
    reply_bare(receiver, gensym(name));
}

// ---- remote objects ------------------------------------------------------------------

// "startruvserver [port or name]": the remote-object server, when there is none yet.
void startruvserver(AppObject *, symbol *, long argc, atom *argv)
{
    // Posted before the check below, so the line appears on the console even when a server is
    // already running and nothing else happens.
    cpost("ruv_startruvserver\n");
    // Keeps the server single. A second "startruvserver" does not restart the running one or apply
    // its new port or name; "stopruvserver" has to come first.
    if (ruvserver_get()) return;
    object *server = ruvserver_new();
    // The port or name is not examined here; the atoms go to the server as they came.
    if (server) ruvserver_start(server, nullptr, argc, argv);
}

void stopruvserver(AppObject *, symbol *, long, atom *)
{
    // Without a server the message does nothing, so it can be sent twice in a row.
    if (object *server = ruvserver_get()) object_free(server);
}

// ---- developer messages --------------------------------------------------------------

// The small-block heaps' byte counts: posted, and zeroed.
void counter(AppObject *, symbol *, long, atom *)
{
    utils_report();
}

// Like "counter", this is a kNone row: no arguments are declared for it, so the unnamed parameters
// carry nothing to rely on and have to stay unread.
void reset(AppObject *, symbol *, long, atom *)
{
    utils_resetcount();
}

void setmaxdeferredpaintrects(AppObject *x, long n)
{
    ruv_set_maxdeferredpaintrects(reinterpret_cast<object *>(x), n);
}

void testing_dialogsuppress(AppObject *, long value)
{
    dialog_setsuppress(value);
}

void loadbangsuspend(AppObject *, symbol *, long, atom *)
{
    loadbang_suspend();
}

void loadbangresume(AppObject *, symbol *, long, atom *)
{
    loadbang_resume();
}

// A break into the debugger only when one watches: otherwise the trap would end the
// program with its unsaved work.
void debugbreak(AppObject *, symbol *, long, atom *)
{
    ruv_debugger_break();
}

// The fault reports are tested elsewhere; a message must never bring the program down.
void crash(AppObject *, symbol *, long, atom *)
{
    error("crash: not crashing on request, the program keeps running");
}

void mempagetest(AppObject *, symbol *, long, atom *)
{
    error("mempagetest: no page-guard test in this program, nothing was touched");
}

// ---- the table -----------------------------------------------------------------------

enum Args : unsigned char {
    // Each value names the arguments in order, and "Opt" marks those that a sender may leave out.
    // add_row turns the value into the kernel's type list; its switch has no default, so a value
    // added here without a case there would leave its rows without a method.
    kNone,
    kInt,
    kIntOpt,
    kFloat,
    // Among other uses, this is the shape of the queries: in "sendapppath" the symbol names the
    // receiver of the reply.
    kSym,
    kSymOpt,
    kSymSym,
    kSymSymOpt,
    kSymSymIntOpt,
    kSymSymSym,
    kSymSymSymOpt,
    kSymSymSymOptSymOpt,
    kIntSym,
    kIntInt,
    kIntOptIntOpt,
    kThreeInts,
    kSymOptIntOpt,
    kFloats2,
    kFloats3,
    kFloats4,
    kFiveInts,
    // The handler receives the selector, the count and the atoms as they were sent, and has to
    // check number and types itself, as definesniffer does.
    kAtoms,
    // As kAtoms, with one more atom pointer at the end for a result, as in the signatures of
    // window and lookupcommand.
    kAtomsReturn,
    // For calls from code that pass pointers, such as a menu and its command. The kernel cannot
    // convert these arguments, so the caller has to match the handler's signature exactly.
    kCallOnly,
};

// One message of the table. Several rows may share a handler, as "open" and "jopen" do; a handler
// that needs to tell them apart compares its selector argument.
struct Row {
    const char *name;
    Args args;
    // The type has been erased by M, so args is the only record of how this function is to be
    // called.
    method fn;
    bool undocumented;
};

// clang-format off
const Row kRows[] = {
    {"set", kFloat, M(set_timer), true},
    {"interval", kFloat, M(interval), false},
    {"sendinterval", kSym, M(sendinterval), false},
    {"preempt", kInt, M(preempt), false},
    {"lockoverdrive", kCallOnly, M(lockoverdrive), true},
    {"unlockoverdrive", kCallOnly, M(unlockoverdrive), true},
    {"checkpreempt", kSym, M(checkpreempt), false},
    {"seteventinterval", kInt, M(seteventinterval), false},
    {"geteventinterval", kSym, M(geteventinterval), false},
    {"setslop", kFloat, M(setslop), false},
    {"getslop", kSym, M(getslop), false},
    {"setpollthrottle", kInt, M(setpollthrottle), false},
    {"setqueuethrottle", kInt, M(setqueuethrottle), false},
    {"setsysqelemthrottle", kInt, M(setsysqelemthrottle), false},
    {"getpollthrottle", kSym, M(getpollthrottle), false},
    {"getqueuethrottle", kSym, M(getqueuethrottle), false},
    {"getsysqelemthrottle", kSym, M(getsysqelemthrottle), false},
    {"refreshrate", kFloat, M(refreshrate), false},
    {"getrefreshrate", kSym, M(getrefreshrate), false},
    {"enablerefresh", kInt, M(enablerefresh), false},
    {"getenablerefresh", kSym, M(getenablerefresh), false},
    {"setdefaultpatcherwidth", kInt, M(setdefaultpatcherwidth), false},
    {"setdefaultpatcherheight", kInt, M(setdefaultpatcherheight), false},
    {"getdefaultpatcherwidth", kSym, M(getdefaultpatcherwidth), false},
    {"getdefaultpatcherheight", kSym, M(getdefaultpatcherheight), false},
    {"autoboxedit", kInt, M(autoboxedit), true},
    {"autoboxedit_patching", kInt, M(autoboxedit), true},
    {"getautoboxedit", kSym, M(getautoboxedit), true},
    {"getautoboxedit_patching", kSym, M(getautoboxedit), true},
    {"selecttextonclick_patching", kInt, M(selecttextonclick), true},
    {"getselecttextonclick_patching", kSym, M(getselecttextonclick), true},
    {"importfontscale", kFloat, M(accept), true},
    {"getimportfontscale", kSym, M(getimportfontscale), true},
    {"enablepathcache", kInt, M(accept), false},
    {"getenablepathcache", kSym, M(getenablepathcache), false},
    {"useslowbutcompletesearching", kInt, M(useslowbutcompletesearching), true},
    {"sortpatcherdictonsave", kInt, M(sortpatcherdictonsave), true},
    {"db.enable", kInt, M(dbenable), true},
    {"userprefcfminstall", kInt, M(userprefcfminstall), true},
    {"lowprioritycollectives", kInt, M(lowprioritycollectives), true},
    {"showstylemap", kInt, M(showstylemap), true},
    {"setdefaultscrollbarwidth", kInt, M(setdefaultscrollbarwidth), true},
    {"mempagealign", kIntOpt, M(mempagealign), true},
    {"setdlgtofilepath", kInt, M(setdlgtofilepath), true},
    {"getsetdlgtofilepath", kSym, M(getsetdlgtofilepath), true},
    {"setdialogpath", kSymSym, M(setdialogpath), true},
    {"setmirrortoconsole", kInt, M(setmirrortoconsole), true},
    {"getmirrortoconsole", kSym, M(getmirrortoconsole), true},
    {"setfloatruvwindow", kInt, M(accept), true},
    {"getfloatruvwindow", kSym, M(accept), true},
    {"debugrepaints", kInt, M(debugrepaints), true},
    {"coalescerepaintrectangles", kInt, M(coalescerepaintrectangles), true},
    {"triggerrepaintsfrommainthread", kInt, M(triggerrepaintsfrommainthread), true},
    {"setmaxdeferredpaintrects", kInt, M(setmaxdeferredpaintrects), true},
    {"setscrollmultiplier", kFloat, M(accept), true},
    {"snaptogrid", kInt, M(snaptogrid), true},
    {"optionsdirty", kNone, M(optionsdirty), true},
    {"ruvinwmenu", kInt, M(ruvinwmenu), false},
    {"safemode", kInt, M(safemode), true},
    {"notypeinfo", kInt, M(notypeinfo), false},
    {"setcontext", kInt, M(setcontext), true},
    {"usecontext", kInt, M(usecontext), true},
    {"disablecfmobjects", kInt, M(disablecfmobjects), true},
    {"dumpxpcolls", kInt, M(dumpxpcolls), true},
    {"debugipc", kInt, M(debugipc), true},
    {"setpbs", kSym, M(setpbs), true},
    {"getpbs", kCallOnly, M(getpbs), true},
    {"getversion", kSym, M(getversion), false},
    {"getsystem", kSym, M(getsystem), false},
    {"getarch", kSym, M(getarch), false},
    {"getruntime", kSym, M(getruntime), false},
    {"system", kAtoms, M(system), false},
    {"runtime", kAtoms, M(runtime), false},
    {"sendattr", kSymSym, M(sendattr), true},
    {"boxcolor", kFiveInts, M(boxcolor), true},
    {"getboxcolor", kIntSym, M(getboxcolor), true},
    {"glengine", kAtoms, M(glengine), true},
    {"defaultglcontext", kAtoms, M(defaultglcontext), true},
    {"installvideoengine", kAtoms, M(installvideoengine), true},
    {"installglengine", kAtoms, M(installglengine), true},
    {"settranslation", kSymOpt, M(settranslation), true},
    {"stopscheduler", kAtoms, M(stopscheduler), true},
    {"resume", kAtoms, M(resume), true},
    {"debug", kIntOpt, M(debug), false},
    {"open", kAtoms, M(open), true},
    {"jopen", kAtoms, M(open), true},
    {"openastext", kAtoms, M(openastext), true},
    {"openfile", kSymSymIntOpt, M(openfile), false},
    {"openfilefront", kSymSymIntOpt, M(openfilefront), true},
    {"closefile", kSym, M(closefile), false},
    {"tinge", kAtoms, M(tinge), true},
    {"showtinge", kAtoms, M(tinge), true},
    {"notify", kCallOnly, M(notify), true},
    {"exportimage", kAtoms, M(exportimage), true},
    {"openrecent", kAtoms, M(openrecent), true},
    {"recentbyname", kAtoms, M(recentbyname), true},
    {"openrecentproject", kAtoms, M(openrecentproject), true},
    {"recentprojectbyname", kAtoms, M(recentprojectbyname), true},
    {"sendrecentlist", kSym, M(sendrecentlist), true},
    {"sendrecentprojectlist", kSym, M(sendrecentprojectlist), true},
    {"recentfile", kSymSymIntOpt, M(accept), true},
    {"recentproject", kSymSymIntOpt, M(accept), true},
    {"extra", kAtomsReturn, M(later), true},
    {"extrapackage", kAtomsReturn, M(later), true},
    {"extrabyname", kAtoms, M(later), true},
    {"example", kAtoms, M(openexample), true},
    {"examplebyname", kAtoms, M(examplebyname), true},
    {"openlesson", kAtoms, M(openlesson), true},
    {"newtext", kAtoms, M(newtext), true},
    {"runtime_newtext", kAtoms, M(newtext), true},
    {"newtable", kAtoms, M(newtable), true},
    {"editor", kAtoms, M(later), true},
    {"midisetup", kAtoms, M(midisetup), true},
    {"preferences", kAtoms, M(preferences), true},
    {"about", kAtoms, M(about), true},
    {"window", kAtomsReturn, M(window), true},
    {"subwindow", kAtomsReturn, M(window), true},
    {"hidesubs", kAtoms, M(hidesubs), true},
    {"ruvwindow", kAtoms, M(ruvwindow), true},
    {"magnifier", kAtoms, M(magnifier), true},
    {"showclue", kAtoms, M(showclue), true},
    {"closeall", kAtoms, M(closeall), true},
    {"minimizeall", kAtoms, M(minimizeall), true},
    {"bringalltofront", kAtoms, M(bringalltofront), true},
    {"refresh", kNone, M(refresh), false},
    {"showunibrowser", kAtoms, M(showunibrowser), true},
    {"openunibrowser", kAtoms, M(showunibrowser), true},
    {"relaunchruv", kNone, M(relaunchruv), true},
    {"new", kAtoms, M(newdefault), true},
    {"newpatcher", kAtoms, M(accept), true},
    {"newjpatcher", kAtoms, M(accept), true},
    {"newproj", kAtoms, M(accept), true},
    {"newtimeline", kAtoms, M(accept), true},
    {"template", kAtoms, M(opentemplate), true},
    {"templatebyname", kAtoms, M(templatebyname), true},
    {"newfromclipboard", kAtoms, M(accept), true},
    {"cascade", kAtoms, M(accept), true},
    {"tilehorizontally", kAtoms, M(accept), true},
    {"tilevertically", kAtoms, M(accept), true},
    {"restoreall", kAtoms, M(accept), true},
    {"showwelcomescreen", kAtoms, M(accept), true},
    {"checkforupdates", kAtoms, M(accept), true},
    {"install", kAtoms, M(accept), true},
    {"showdebugger", kAtoms, M(accept), true},
    {"showmatrixprobe", kAtoms, M(accept), true},
    {"showwiretaps", kAtoms, M(showwatchpoints), true},
    {"showwatchpoints", kAtoms, M(showwatchpoints), true},
    {"removeallwiretaps", kAtoms, M(removeallwiretaps), true},
    {"filepreferences", kAtoms, M(accept), true},
    {"defaults", kAtoms, M(accept), true},
    {"debugpanel", kAtoms, M(accept), true},
    {"editcolors", kAtoms, M(accept), true},
    {"newfilebrowser", kAtoms, M(accept), true},
    {"packagebrowser", kAtoms, M(accept), true},
    {"traceenable", kAtoms, M(traceenable), true},
    {"tracedisable", kAtoms, M(tracedisable), true},
    {"tracestep", kAtoms, M(tracestep), true},
    {"tracecontinue", kAtoms, M(tracecontinue), true},
    {"traceabort", kAtoms, M(traceabort), true},
    {"tracepause", kAtoms, M(tracepause), true},
    {"traceautostep", kInt, M(traceautostep), true},
    {"quit", kAtoms, M(quit), false},
    {"quitnow", kAtoms, M(quitnow), true},
    {"clean", kNone, M(clean), false},
    {"copysupportinfotoclipboard", kNone, M(supportinfo), true},
    {"showdoc", kAtoms, M(showdoc), true},
    {"opendoc", kAtoms, M(showdoc), true},
    {"openweb", kAtoms, M(openweb), true},
    {"reference", kAtoms, M(reference), true},
    {"docintro", kAtoms, M(docintro), true},
    {"docnew", kAtoms, M(docvignette), true},
    {"docvell", kAtoms, M(docvignette), true},
    {"shortcuts", kAtoms, M(docvignette), true},
    {"keycommands", kAtoms, M(docvignette), true},
    {"ruvindex", kAtoms, M(doctutorial), true},
    {"gubindex", kAtoms, M(doctutorial), true},
    {"tzlindex", kAtoms, M(doctutorial), true},
    {"doctesting", kAtoms, M(doctesting), true},
    {"supportpage", kAtoms, M(supportpage), true},
    {"communitypage", kAtoms, M(supportpage), true},
    {"launchbrowser", kAtoms, M(launchbrowser), false},
    {"launch_browser", kAtoms, M(launchbrowser), true},
    {"htmlref", kAtoms, M(htmlref), false},
    {"html_ref", kAtoms, M(htmlref), true},
    {"openhelp", kSymSymOpt, M(openhelp_message), true},
    {"showtour", kSym, M(showtour), true},
    {"startuptour", kAtoms, M(startuptour), true},
    {"forcestartuptour", kAtoms, M(startuptour), true},
    {"jargon", kAtoms, M(jargon), true},
    {"definejargon", kAtoms, M(definejargon), true},
    {"killjargon", kNone, M(killjargon), true},
    {"openrefbar", kSym, M(openrefbar_message), true},
    {"setrefgensourcepath", kSymOpt, M(setrefgensourcepath), true},
    {"setrefgendestinationpath", kSymOpt, M(setrefgendestinationpath), true},
    {"setrefgentestpath", kSymOpt, M(setrefgentestpath), true},
    {"invalidaterefcache", kNone, M(invalidaterefcache), true},
    {"refgen", kAtoms, M(accept), true},
    {"ref_generate", kAtoms, M(accept), true},
    {"defaultgen", kAtoms, M(accept), true},
    {"classnamehelpcategory", kSymSym, M(classnamehelpcategory), true},
    {"texthelpcategory", kSymSym, M(texthelpcategory), true},
    {"taghelpcategory", kSymSym, M(taghelpcategory), true},
    {"generalhelpcategory", kSymSym, M(generalhelpcategory), true},
    {"categoryhelp", kSymSymSym, M(categoryhelp), true},
    {"checkpatcherversion", kCallOnly, M(checkpatcherversion), true},
    {"updatemenu", kCallOnly, M(updatemenu), true},
    {"refreshmenu", kCallOnly, M(refreshmenu), true},
    {"updatecommand", kCallOnly, M(updatecommand), true},
    {"listrecent", kCallOnly, M(listrecent), true},
    {"listrecentprojects", kCallOnly, M(listrecentprojects), true},
    {"listtemplates", kCallOnly, M(listtemplates), true},
    {"listcolors", kCallOnly, M(listcolors), true},
    {"listfonts", kCallOnly, M(listfonts), true},
    {"listeditors", kCallOnly, M(later), true},
    {"listwindows", kCallOnly, M(listwindows), true},
    {"listextras", kCallOnly, M(later), true},
    {"listextras_packages", kCallOnly, M(later), true},
    {"listexamples", kCallOnly, M(listexamples), true},
    {"listclippings_box", kCallOnly, M(listclippings_box), true},
    {"listclippings_dsp.yaz", kCallOnly, M(listclippings_dsp), true},
    {"listclippings_tzl.yaz", kCallOnly, M(listclippings_tzl), true},
    {"listskinfiles", kCallOnly, M(later), true},
    {"listcolorfiles", kCallOnly, M(listcolorfiles), true},
    {"dbupdated", kCallOnly, M(dbupdated), true},
    {"updateclippings", kNone, M(updateclippings), true},
    {"definecommand", kAtoms, M(definecommand), true},
    {"definecommandinstructions", kAtoms, M(definecommandinstructions), true},
    {"lookupcommand", kAtomsReturn, M(lookupcommand), true},
    {"lookupcommandinstructions", kAtomsReturn, M(lookupcommandinstructions), true},
    {"shortcut", kAtoms, M(shortcut), true},
    {"setoption", kAtoms, M(setoption), true},
    {"hidemenubar", kNone, M(hidemenubar), false},
    {"showmenubar", kNone, M(showmenubar), false},
    {"editmenustatus", kNone, M(accept), true},
    {"objectfile", kSymSymSymOptSymOpt, M(objectfile), false},
    {"fileformat", kAtoms, M(fileformat), false},
    {"definesniffer", kAtoms, M(definesniffer), true},
    {"definekind", kAtoms, M(definekind), true},
    {"dumpkinds", kNone, M(dumpkinds), true},
    {"definesubstitution", kAtoms, M(definesubstitution), true},
    {"fontmap", kSymSym, M(fontmap), true},
    {"genericfontmap", kSymSym, M(genericfontmap), true},
    {"savefontmap", kSymSym, M(savefontmap), true},
    {"genericsavefontmap", kSymSym, M(genericsavefontmap), true},
    {"fontinfo", kIntSym, M(fontinfo), true},
    {"fontinfomake", kSym, M(accept), true},
    {"fontinfomakecode", kSym, M(accept), true},
    {"favoritefont", kSym, M(favoritefont), true},
    {"oblist", kSymSymSymOpt, M(oblist), true},
    {"addobjecttocategory", kSymSym, M(addobjecttocategory), true},
    {"setbadgeforcategory", kSymSym, M(setbadgeforcategory), true},
    {"setsearchpath", kAtoms, M(setsearchpath), true},
    {"setsearchpath_nonrecursive", kAtoms, M(setsearchpath_nonrecursive), true},
    {"sethelppath", kSymOpt, M(sethelppath), true},
    {"setactionpath", kSymOpt, M(accept), true},
    {"addfiletosearchpath", kSym, M(addfiletosearchpath), true},
    {"removefilefromsearchpath", kSym, M(removefilefromsearchpath), true},
    {"sendapppath", kSym, M(sendapppath), false},
    {"exportobjects", kSymOpt, M(exportobjects), true},
    {"makevrvd", kAtoms, M(makevrvd), true},
    {"openvrvd", kAtoms, M(openvrvd), true},
    {"ruvpat_to_ruvsnip", kAtoms, M(ruvpat_to_ruvsnip), true},
    {"reveal", kAtoms, M(reveal), true},
    {"reveal_resources", kAtoms, M(reveal_resources), true},
    {"reportnonfactoryexternals", kNone, M(reportnonfactoryexternals), true},
    {"paths", kNone, M(paths), false},
    {"externs", kNone, M(externs), false},
    {"formats", kNone, M(formats), true},
    {"dumppathcache", kNone, M(dumppathcache), false},
    {"startruvserver", kAtoms, M(startruvserver), true},
    {"stopruvserver", kAtoms, M(stopruvserver), true},
    {"handleremotesend", kAtoms, M(handleremotesend), true},
    {"sendtonamed", kAtoms, M(sendtonamed), true},
    {"midi", kAtoms, M(midi), false},
    {"midilist", kAtoms, M(midilist), true},
    {"dspstatus", kAtoms, M(dspstatus), false},
    {"savetheme", kAtoms, M(savetheme), false},
    {"loadtheme", kAtoms, M(loadtheme), false},
    {"setcolor", kAtoms, M(setcolor), false},
    {"setdefaultstylecolor", kAtoms, M(setdefaultstylecolor), false},
    {"resetdefaultstyle", kAtoms, M(resetdefaultstyle), false},
    {"vstscan_getprogress", kCallOnly, M(vstscan_getprogress), false},
    {"vstscan_gettooltip", kCallOnly, M(vstscan_gettooltip), false},
    {"size", kNone, M(size), false},
    {"counter", kNone, M(counter), false},
    {"reset", kNone, M(reset), false},
    {"goto", kThreeInts, M(goto_date), false},
    {"pupdate", kIntInt, M(pupdate), false},
    {"printsymvalue", kSym, M(printsymvalue), false},
    {"printproperty", kSymSym, M(printproperty), true},
    {"takedump", kNone, M(takedump), false},
    {"printthreads", kNone, M(accept), false},
    {"printqueue", kNone, M(printqueue), false},
    {"findertest", kNone, M(findertest), false},
    {"pathtest", kSymOptIntOpt, M(pathtest), false},
    {"test2floats", kFloats2, M(test2floats), false},
    {"test3floats", kFloats3, M(test3floats), false},
    {"test4floats", kFloats4, M(test4floats), false},
    {"test5floats", kAtoms, M(test5floats), false},
    {"testdialog", kSymSym, M(testdialog), false},
    {"testing_dialogsuppress", kInt, M(testing_dialogsuppress), true},
    {"testschedulepurge", kNone, M(testschedulepurge), true},
    {"membench", kNone, M(membench), false},
    {"mempagetest", kAtoms, M(mempagetest), false},
    {"debugbreak", kAtoms, M(debugbreak), false},
    {"crash", kAtoms, M(crash), false},
    {"within_freeobject", kCallOnly, M(within_freeobject_message), false},
    {"loadbangsuspend", kAtoms, M(loadbangsuspend), false},
    {"loadbangresume", kAtoms, M(loadbangresume), false},
    {"getpattr_separator", kCallOnly, M(getpattr_separator), false},
    {"hidecursor", kNone, M(hidecursor), false},
    {"showcursor", kNone, M(showcursor), false},
    {"movecursor", kIntOptIntOpt, M(movecursor), false},
    {"newobj_border", kAtoms, M(later), true},
    {"clearruvwindow", kAtoms, M(clearruvwindow), false},
    {"v2", kAtoms, M(accept), false},
    {"ruv", kAtoms, M(accept), false},
    {"tzl", kAtoms, M(accept), false},
    {"dsp", kAtoms, M(accept), false},
    {"int", kAtoms, M(accept), false},
    {"stop", kAtoms, M(accept), false},
    {"start", kAtoms, M(accept), false},
    {"write", kAtoms, M(accept), false},
    {"granularity", kAtoms, M(accept), false},
    {"modifiers", kAtoms, M(accept), false},
    {"enabledspstatus", kAtoms, M(accept), false},
    {"portenforce", kAtoms, M(accept), false},
    {"setencrypt", kAtoms, M(accept), false},
    {"buildcollective", kAtoms, M(accept), false},
    {"updatepath", kAtoms, M(accept), false},
    {"setruvwindowsize", kAtoms, M(accept), false},
    {"setfinderwindowsize", kAtoms, M(accept), false},
    {"setcollwindowsize", kAtoms, M(accept), false},
    {"db.reset", kAtoms, M(accept), false},
    {"userdb.reset", kAtoms, M(accept), false},
    {"userdb.purge", kAtoms, M(accept), false},
    {"db.filter", kAtoms, M(accept), false},
    {"db.flushorphans", kAtoms, M(accept), false},
    {"db.object_addinternal", kAtoms, M(accept), false},
    {"db.addvirtual", kAtoms, M(accept), false},
    {"db.object_typed", kAtoms, M(accept), false},
    {"db.addobjectmetadata", kAtoms, M(accept), false},
    {"db.addmetadata", kAtoms, M(accept), false},
    {"db.updatemetadata", kAtoms, M(accept), false},
    {"db.exportmetadata", kAtoms, M(accept), false},
    {"db.importmetadata", kAtoms, M(accept), false},
    {"db.log", kAtoms, M(accept), false},
    {"db.dump", kAtoms, M(accept), false},
    {"db.search", kAtoms, M(accept), false},
};
// clang-format on

void add_row(ruvclass *c, const Row &r, symbol *long_type)
{
    // Short names for the kernel's argument types; DL and DS are the forms with a default. Inside
    // this function S hides the helper S() of appobject_internal.h, which is why gensym is written
    // out below.
    constexpr short L = atomtype_long, DL = atomtype_deflong, F = atomtype_float, S = atomtype_sym,
                    DS = atomtype_defsym;
    // The types are passed as variable arguments, so their number has to be fixed in the source:
    // hence one call for each shape. The closing 0 ends the list, and without it the kernel would
    // read on past the last type.
    switch (r.args) {
        case kNone:
            class_addmethod(c, r.fn, r.name, 0);
            break;
        case kInt:
            class_addmethod(c, r.fn, r.name, L, 0);
            break;
        case kIntOpt:
            class_addmethod(c, r.fn, r.name, DL, 0);
            break;
        case kFloat:
            class_addmethod(c, r.fn, r.name, F, 0);
            break;
        case kSym:
            class_addmethod(c, r.fn, r.name, S, 0);
            break;
        case kSymOpt:
            class_addmethod(c, r.fn, r.name, DS, 0);
            break;
        case kSymSym:
            class_addmethod(c, r.fn, r.name, S, S, 0);
            break;
        case kSymSymOpt:
            class_addmethod(c, r.fn, r.name, S, DS, 0);
            break;
        case kSymSymIntOpt:
            // For "openfile", the name and the file are required, while the path may be left out
            // and is then filled in by the kernel, so the handler still receives all its
            // parameters.
            class_addmethod(c, r.fn, r.name, S, S, DL, 0);
            break;
        case kSymSymSym:
            class_addmethod(c, r.fn, r.name, S, S, S, 0);
            break;
        case kSymSymSymOpt:
            class_addmethod(c, r.fn, r.name, S, S, DS, 0);
            break;
        case kSymSymSymOptSymOpt:
            // For "objectfile", two symbols are enough to send the message; the remaining two then
            // arrive as defaults, which the handler recognises by the empty text of the help name.
            class_addmethod(c, r.fn, r.name, S, S, DS, DS, 0);
            break;
        case kIntSym:
            class_addmethod(c, r.fn, r.name, L, S, 0);
            break;
        case kIntInt:
            class_addmethod(c, r.fn, r.name, L, L, 0);
            break;
        case kIntOptIntOpt:
            class_addmethod(c, r.fn, r.name, DL, DL, 0);
            break;
        case kThreeInts:
            class_addmethod(c, r.fn, r.name, L, L, L, 0);
            break;
        case kSymOptIntOpt:
            // Both arguments have defaults, so "pathtest" may be sent bare, with a name, or with a
            // name and a number.
            class_addmethod(c, r.fn, r.name, DS, DL, 0);
            break;
        case kFloats2:
            class_addmethod(c, r.fn, r.name, F, F, 0);
            break;
        case kFloats3:
            class_addmethod(c, r.fn, r.name, F, F, F, 0);
            break;
        case kFloats4:
            class_addmethod(c, r.fn, r.name, F, F, F, F, 0);
            break;
        case kFiveInts:
            class_addmethod(c, r.fn, r.name, L, L, L, L, L, 0);
            break;
        case kAtoms:
            class_addmethod(c, r.fn, r.name, atomtype_gimme, 0);
            break;
        case kAtomsReturn:
            class_addmethod(c, r.fn, r.name, atomtype_gimmeback, 0);
            break;
        case kCallOnly:
            // atomtype_cant registers the function for look-up by code but refuses it as a sent
            // message. This is what keeps an ordinary message from reaching, say, listwindows,
            // which treats its arguments as pointers.
            class_addmethod(c, r.fn, r.name, atomtype_cant, 0);
            break;
    }
    // Set when the class makes its method objects, at the first look-up of one.
    class_method_addattr_parse(c, gensym(r.name), "undocumented", long_type, 0, r.undocumented ? "1" : "0");
}

}  // namespace

// Runs through kRows from top to bottom, so the methods join the class in the order of the table.
// The class has to exist already, and it is not registered here.
void add_messages(ruvclass *c)
{
    // Looked up once and shared by the rows, as the type of their "undocumented" attribute.
    symbol *long_type = gensym("long");
    for (const Row &r : kRows) add_row(c, r, long_type);
}

}  // namespace appobject

// The overdrive lock for code outside the application object (the message debugger):
// the receiver is not read.
void ruv_lockoverdrive(void *, long flag)
{
    // Without an application object nothing is locked and the depth is not raised. If the object
    // comes into being before the matching unlock, that unlock finds depth 0 and returns without
    // touching overdrive.
    if (auto *x = reinterpret_cast<AppObject *>(appobject_get())) appobject::lockoverdrive(x, flag);
}

// Pairs with the function above; each lock needs one unlock. The kernel's hook passes 0 to both,
// so while other locks remain its unlock sets overdrive to 1, and the last one restores the saved
// state.
void ruv_unlockoverdrive(void *, long flag)
{
    if (auto *x = reinterpret_cast<AppObject *>(appobject_get())) appobject::unlockoverdrive(x, flag);
}

namespace {

// What the kernel's services below ask of the application, answered from the library's
// load on.
const AppHooks kAppHooks = {
    appobject_get,
    [] { return const_cast<const char *>(g_ruvapp_commandline); },
    [] { return g_ruv_quit; },
    [](long lock) { lock ? ruv_lockoverdrive(nullptr, 0) : ruv_unlockoverdrive(nullptr, 0); },
    [](object *obj) { object_reveal(obj, 1); },
    [](char on) { jmenu_command_setstate(gensym("overdrive"), on); },
};
// The variable exists only so that its initialiser runs: the comma expression installs the hooks
// and then yields true. kAppHooks stands earlier in the same file, so it is initialised first, and
// it has static storage, so the address handed over stays valid. Its entries are given by position
// and have to follow the order of the fields in AppHooks.
[[maybe_unused]] const bool g_apphooks_installed = (apphooks_set(&kAppHooks), true);

}  // namespace
