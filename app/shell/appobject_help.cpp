// The application object's help and documentation commands: pages of the
// documentation browser asked for by route, web addresses handed to the desktop's
// browser, a web page in a patcher window, reference pages by object name, help
// patchers, the jargon shown in the clue window, help categories, and the warning
// for documents made by a newer version.
#include <cstring>
#include <string>

#include "app/shell/appobject_internal.h"
#include "app/shell/platform.h"
#include "patcher/view/components/clue.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/refpage.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"

namespace {

using appobject::as_method;
using appobject::S;

// Where the maker's pages are.
constexpr const char *kDocsHost = "https://ruv.example.org";

// The application's version, in its three parts.
void version_parts(long *major, long *minor, long *patch)
{
    const long v = (long)(unsigned short)ruvversion() & 0xfff;
    *major = (v >> 8) & 0xf;
    *minor = (v >> 4) & 0xf;
    *patch = v & 0xf;
}

symbol *first_symbol(long argc, atom *argv)
{
    return argc >= 1 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : nullptr;
}

bool too_long(symbol *name)
{
    return std::strlen(name->name) >= MAX_PATH_CHARS;
}

dictionary *g_jargon_dictionary = nullptr;

void send_launch(AppObject *x, const char *address)
{
    atom a;
    atom_setsym(&a, S(address));
    typedmess((object *)x, S("launchbrowser"), 1, &a);
}

// Only web addresses reach the desktop's browser.
bool is_web_address(const char *address)
{
    return !std::strncmp(address, "http:", 5) || !std::strncmp(address, "https:", 6);
}

void launch_now(AppObject *, symbol *, long argc, atom *argv)
{
    symbol *address = first_symbol(argc, argv);
    long err = -1;
    if (address && !too_long(address) && is_web_address(address->name))
        err = cocoa_utils_openwithdesktop(address->name);
    if (err != 0) post("Ruv could not launch URL. err = %ld", err);
}

void htmlref_now(AppObject *x, symbol *, long argc, atom *argv)
{
    symbol *name = first_symbol(argc, argv);
    if (!name) return;
    char file[MAX_PATH_CHARS];
    bool found = false;
    short path = 0;
    // A name too long for a file name is never looked up cut short.
    if (std::strlen(name->name) + std::strlen(".ruvref.xml") < sizeof file) {
        std::snprintf(file, sizeof file, "%s.ruvref.xml", name->name);
        long type = 0;
        found = locatefile_extended(file, &path, &type, nullptr, 0) == 0;
    }
    char full[MAX_PATH_CHARS];
    if (found && path_topathname(path, file, full) == 0) {
        atom a;
        atom_setsym(&a, S(full));
        typedmess((object *)x, S("showdoc"), 1, &a);
        return;
    }
    post("Ruv could not locate %s.ruvref.xml", name->name);
    post("Please make sure that the xml object ");
    post("reference is in the Ruv search path.");
}

void openhelp_later(AppObject *, symbol *, long argc, atom *argv)
{
    symbol *name = first_symbol(argc, argv);
    if (!name) return;
    // The document module's help opener; it reports failure for every name here.
    if (openhelp() != 0) error("no help file found for %s", name->name);
}

}  // namespace

namespace appobject {

void browser_request(symbol *route, symbol *mode, long newwindow)
{
    // Until a browser window class is registered, a request has nothing to open.
    if (!class_findbyname(S("nobox"), S("unibrowser"))) return;
    atom args[3];
    atom_setsym(args, route ? route : S(""));
    atom_setsym(args + 1, mode ? mode : S(""));
    atom_setlong(args + 2, newwindow ? 1 : 0);
    object_new_typed(S("nobox"), S("unibrowser"), 3, args);
}

// "showdoc" / "opendoc" <name> [style] [anchor]
void showdoc(AppObject *x, symbol *s, long argc, atom *argv)
{
    symbol *name = first_symbol(argc, argv);
    if (!name || too_long(name)) {
        object_error((object *)x, "ruv showdoc needs URL/filename and optional style arg");
        return;
    }
    const long newwindow = (s == S("opendoc") || cocoa_utils_optiondown()) ? 1 : 0;
    char file[MAX_PATH_CHARS];
    std::strcpy(file, name->name);
    short path = 0;
    long type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0) {
        for (const char *scheme : {"http:", "https:", "file:", "ftp:"})
            if (std::strstr(name->name, scheme)) {
                send_launch(x, name->name);
                return;
            }
        return;
    }
    if (!S("##pelloran_docs##")->thing) return;
    std::string page = file, prefix = "#documentation/";
    if (const size_t cut = page.find(".ruvref.xml"); cut != std::string::npos) {
        page.resize(cut);
        prefix = "#ruvobject/";
    }
    if (argc >= 3 && atom_gettype(argv + 2) == atomtype_sym)
        page += std::string("#") + atom_getsym(argv + 2)->name;
    browser_request(S((prefix + page).c_str()), nullptr, newwindow);
}

// "openweb" <address>: a locked patcher window holding a web view of it.
void openweb(AppObject *x, symbol *, long argc, atom *argv)
{
    symbol *address = first_symbol(argc, argv);
    if (!address) {
        object_error((object *)x, "ruv showweb needs URL/filename");
        return;
    }
    dictionary *d = dictionary_sprintf(
        "@defrect 50.0 50.0 600.0 700.0 @title \"Web Page\" @bgcolor 1.0 1.0 1.0 1.0 @noedit 1 @presentation "
        "0 "
        "@workspacedisabled 1 @lefttoolbarpinned 2 @righttoolbarpinned 2 @toptoolbarpinned 2 "
        "@bottomtoolbarpinned 2");
    if (!d) return;
    atom a;
    atom_setobj(&a, d);
    auto *patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    if (!patcher) return;
    object_attr_setlong(patcher, S("locked"), 1);
    // The address goes in as one symbol: blanks or "@" in it are no further attributes.
    if (object *box = newobject_sprintf(
            patcher, "@ruvclass jweb @patching_rect 0.0 0.0 600.0 700.0 @scrollbars 1 @autosize 1")) {
        object *view = jbox_get_object(box);
        if (view) object_attr_setsym(view, S("url"), address);
    }
    object_method(patcher, S("vis"));
}

void reference(AppObject *x, symbol *s, long, atom *)
{
    auto *window = x->activewindow;
    if (window && !object_isnogood(window) && zgetfn(window, S("reference"))) {
        object_method(window, S("reference"), s);
        return;
    }
    browser_request(S(""), nullptr, 0);
}

// "showunibrowser" / "openunibrowser" [route]
void showunibrowser(AppObject *, symbol *, long argc, atom *argv)
{
    symbol *route = first_symbol(argc, argv);
    browser_request(route ? route : S(""), nullptr, 0);
}

void docintro(AppObject *, symbol *, long, atom *)
{
    browser_request(S(""), nullptr, 0);
}

void docvignette(AppObject *, symbol *s, long, atom *)
{
    browser_request(S((std::string("#documentation/") + s->name + ".ruvvig.xml").c_str()), nullptr, 0);
}

void doctutorial(AppObject *, symbol *s, long, atom *)
{
    browser_request(S((std::string("#documentation/") + s->name + ".ruvtut.xml").c_str()), nullptr, 0);
}

void doctesting(AppObject *x, symbol *, long, atom *)
{
    long major = 0, minor = 0, patch = 0;
    version_parts(&major, &minor, &patch);
    char address[256];
    std::snprintf(address, sizeof address, "%s/support/version_%ld_%ld_%ld.html", kDocsHost, major, minor,
                  patch);
    send_launch(x, address);
}

void supportpage(AppObject *x, symbol *s, long, atom *)
{
    send_launch(x, (std::string(kDocsHost) + (s == S("communitypage") ? "/community" : "/support")).c_str());
}

void launchbrowser(AppObject *x, symbol *s, long argc, atom *argv)
{
    if (systhread_ismainthread())
        launch_now(x, s, argc, argv);
    else
        defer(x, as_method(launch_now), s, argc, argv);
}

void htmlref(AppObject *x, symbol *s, long argc, atom *argv)
{
    if (systhread_ismainthread())
        htmlref_now(x, s, argc, argv);
    else
        defer(x, as_method(htmlref_now), s, argc, argv);
}

void openhelp_message(AppObject *x, symbol *name, symbol *patcher)
{
    atom args[2];
    atom_setsym(args, name);
    atom_setsym(args + 1, patcher ? patcher : S(""));
    defer_low(x, as_method(openhelp_later), nullptr, 2, args);
}

// ---- jargon -----------------------------------------------------------------------------

void definejargon(AppObject *x, symbol *, long argc, atom *argv)
{
    symbol *word = first_symbol(argc, argv);
    if (argc < 2 || !word || word == S("clear")) return;
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(argc - 1, argv + 1, &size, &text, 2) != RUV_ERR_NONE || !text) return;
    if (!*text) {
        sysmem_freeptr(text);
        return;
    }
    if (!g_jargon_dictionary) g_jargon_dictionary = dictionary_new();
    if (!g_jargon_dictionary) {
        object_error((object *)x, "could not initialize jargon dictionary");
        sysmem_freeptr(text);
        return;
    }
    if (dictionary_hasentry(g_jargon_dictionary, word)) dictionary_deleteentry(g_jargon_dictionary, word);
    dictionary_appendstring(g_jargon_dictionary, word, text);
    sysmem_freeptr(text);
}

void jargon(AppObject *, symbol *, long argc, atom *argv)
{
    symbol *word = first_symbol(argc, argv);
    if (!word || word == S("clear")) {
        jclue_writetext(0, "", "");
        return;
    }
    const char *text = nullptr;
    if (!g_jargon_dictionary || dictionary_getstring(g_jargon_dictionary, word, &text) != RUV_ERR_NONE ||
        !text)
        return;
    jclue_writetext(0, word->name, text);
}

void setrefgensourcepath(AppObject *, symbol *path)
{
    object_refpage_setsourcepath(path);
}

void setrefgendestinationpath(AppObject *, symbol *path)
{
    object_refpage_setdestinationpath(path);
}

void setrefgentestpath(AppObject *, symbol *path)
{
    object_refpage_settestpath(path);
}

void invalidaterefcache(AppObject *)
{
    object_refpage_invalidate_cache();
}

void killjargon(AppObject *)
{
    if (g_jargon_dictionary) object_free(g_jargon_dictionary);
    g_jargon_dictionary = nullptr;
}

void openrefbar_message(AppObject *, symbol *)
{
    openrefbar();
}

// ---- help categories ------------------------------------------------------------------

void classnamehelpcategory(AppObject *, symbol *classname, symbol *category)
{
    nametab_defineclassnamehelpcategory(classname, category);
}

void texthelpcategory(AppObject *, symbol *text, symbol *category)
{
    nametab_definetexthelpcategory(text, category);
}

void taghelpcategory(AppObject *, symbol *tag, symbol *category)
{
    nametab_definetaghelpcategory(tag, category);
}

void generalhelpcategory(AppObject *, symbol *, symbol *category)
{
    nametab_definegeneralhelpcategory(category);
}

void categoryhelp(AppObject *, symbol *category, symbol *helpname, symbol *)
{
    nametab_definehelpnameforcategory(category, helpname);
}

// ---- documents from newer versions ----------------------------------------------------

void checkpatcherversion(AppObject *, long documentmajor)
{
    long major = 0, minor = 0, patch = 0;
    version_parts(&major, &minor, &patch);
    if (major >= documentmajor) return;
    post("You are opening a patcher or device created with Ruv %ld in an older", documentmajor);
    post("version of the software (%ld.%ld.%ld). It's possible that everything", major, minor, patch);
    post("will work just fine, but please be aware that some functionality");
    post("may not be backward-compatible. The newest version of the software");
    post("is available at %s", kDocsHost);
}

}  // namespace appobject
