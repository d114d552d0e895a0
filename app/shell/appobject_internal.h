// What the application object's files share: its instance record, the way its
// queries reply to a named receiver, and the registration of its message table.
#pragma once

#include "ruv/core.h"
#include "ruv/symbol.h"

struct _jm;

struct AppObject {
    object ob;
    object *activewindow;
    object *activenonfloatingwindow;
    atom_long eventinterval;
    symbol *fontpanelfontname;
    float fontpanelfontsize;
    double mixerlatency;
    double mixerramptime;
    double fontpanelfontcolor[4];
    atom_long locked;
    char fontpanelfontface;
    char mixerparallel;
    char mixerasyncmode;
    char mixergbitmode;
    char openruvzip;
    char scrollbarmode;
    char quitting;
    char isruntime;
    char islib;
    symbol *ruvurlproxy;
    symbol *packageservermode;  // "development" or "production"; not an attribute
    char disablevirtualmidisources;
    char disablevirtualmididestinations;
};

struct _jmenu;
struct _jcommand;

namespace appobject {

inline symbol *S(const char *s)
{
    return gensym(s);
}

// A handler of any signature, as the kernel stores it.
template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Replies go to the object bound to the receiver's name; when nothing (or nothing
// alive) is bound there, nothing is sent.
void reply_int(symbol *receiver, atom_long value);
void reply_float(symbol *receiver, double value);
void reply_bare(symbol *receiver, symbol *selector);
void reply_message(symbol *receiver, symbol *selector, long argc, atom *argv);

// Adds the whole message table to the class, in its order, with each message's
// argument types and its "undocumented" mark.
void add_messages(ruvclass *c);

// The rows the quit family and the server rows share with appobject.cpp.
void quit(AppObject *x, symbol *s, long argc, atom *argv);
void quitnow(AppObject *x, symbol *s, long argc, atom *argv);

// Document and window commands (appobject_documents.cpp).
void open(AppObject *x, symbol *s, long argc, atom *argv);
void openastext(AppObject *x, symbol *s, long argc, atom *argv);
void newtext(AppObject *x, symbol *s, long argc, atom *argv);
void openfile(AppObject *x, symbol *name, symbol *file, long path);
void openfilefront(AppObject *x, symbol *name, symbol *file, long path);
void closefile(AppObject *x, symbol *name);
void notify(AppObject *x, symbol *sendername, symbol *msg, void *sender, void *data);
// The document opened in front under the name, or null.
object *openfront_document(symbol *name);
void tinge(AppObject *x, symbol *s, long argc, atom *argv);
void exportimage(AppObject *x, symbol *s, long argc, atom *argv);
void recentbyname(AppObject *x, symbol *s, long argc, atom *argv);
void recentprojectbyname(AppObject *x, symbol *s, long argc, atom *argv);
void sendrecentlist(AppObject *x, symbol *receiver);
void sendrecentprojectlist(AppObject *x, symbol *receiver);
void closeall(AppObject *x, symbol *s, long argc, atom *argv);
void minimizeall(AppObject *x, symbol *s, long argc, atom *argv);
void refresh(AppObject *x);
void relaunchruv(AppObject *x);

// Enumerated menus and their choices (appobject_menus.cpp).
void listrecent(AppObject *x, _jmenu *menu, _jcommand *command);
void listrecentprojects(AppObject *x, _jmenu *menu, _jcommand *command);
void listwindows(AppObject *x, _jmenu *menu, _jcommand *command);
void listcolors(AppObject *x, _jmenu *menu, _jcommand *command);
void listfonts(AppObject *x, _jmenu *menu, _jcommand *command);
void listclippings_box(AppObject *x, _jmenu *menu, _jcommand *command);
void listclippings_dsp(AppObject *x, _jmenu *menu, _jcommand *command);
void listclippings_tzl(AppObject *x, _jmenu *menu, _jcommand *command);
// The file of a snippet-menu item of the kind ("box", "dsp.yaz", "tzl.yaz"): 0, else
// non-zero when the item is none of that menu's.
long snippet_file(const char *kind, long id, symbol **name, short *path, long *type);
void openrecent(AppObject *x, symbol *s, long argc, atom *argv);
void listtemplates(AppObject *x, _jmenu *menu, _jcommand *command);
void listexamples(AppObject *x, _jmenu *menu, _jcommand *command);
void opentemplate(AppObject *x, symbol *s, long argc, atom *argv);
void templatebyname(AppObject *x, symbol *s, long argc, atom *argv);
void openexample(AppObject *x, symbol *s, long argc, atom *argv);
void examplebyname(AppObject *x, symbol *s, long argc, atom *argv);
void openrecentproject(AppObject *x, symbol *s, long argc, atom *argv);
long window(AppObject *x, symbol *s, long argc, atom *argv, atom *rv);
void hidesubs(AppObject *x, symbol *s, long argc, atom *argv);
// After a Window-menu command: the custom menu bar hears the chosen item's place.
void windowmenu_report(long argc, atom *argv);

// Help and documentation (appobject_help.cpp).
// Asks the documentation browser for a page (route "" is its home; mode "pman" the
// package manager); nothing while no browser window class is registered.
void browser_request(symbol *route, symbol *mode, long newwindow);
void showdoc(AppObject *x, symbol *s, long argc, atom *argv);
void openweb(AppObject *x, symbol *s, long argc, atom *argv);
void reference(AppObject *x, symbol *s, long argc, atom *argv);
void showunibrowser(AppObject *x, symbol *s, long argc, atom *argv);
void docintro(AppObject *x, symbol *s, long argc, atom *argv);
void docvignette(AppObject *x, symbol *s, long argc, atom *argv);
void doctutorial(AppObject *x, symbol *s, long argc, atom *argv);
void doctesting(AppObject *x, symbol *s, long argc, atom *argv);
void supportpage(AppObject *x, symbol *s, long argc, atom *argv);
void launchbrowser(AppObject *x, symbol *s, long argc, atom *argv);
void htmlref(AppObject *x, symbol *s, long argc, atom *argv);
void openhelp_message(AppObject *x, symbol *name, symbol *patcher);
void definejargon(AppObject *x, symbol *s, long argc, atom *argv);
void jargon(AppObject *x, symbol *s, long argc, atom *argv);
void killjargon(AppObject *x);
void setrefgensourcepath(AppObject *x, symbol *path);
void setrefgendestinationpath(AppObject *x, symbol *path);
void setrefgentestpath(AppObject *x, symbol *path);
void invalidaterefcache(AppObject *x);
void openrefbar_message(AppObject *x, symbol *classname);
void classnamehelpcategory(AppObject *x, symbol *classname, symbol *category);
void texthelpcategory(AppObject *x, symbol *text, symbol *category);
void taghelpcategory(AppObject *x, symbol *tag, symbol *category);
void generalhelpcategory(AppObject *x, symbol *unused, symbol *category);
void categoryhelp(AppObject *x, symbol *category, symbol *helpname, symbol *unused);
void checkpatcherversion(AppObject *x, long documentmajor);

// Device documents, conversions, reports, forwarding and diagnostics
// (appobject_devices.cpp).
void makevrvd(AppObject *x, symbol *s, long argc, atom *argv);
void openvrvd(AppObject *x, symbol *s, long argc, atom *argv);
void ruvpat_to_ruvsnip(AppObject *x, symbol *s, long argc, atom *argv);
void reveal(AppObject *x, symbol *s, long argc, atom *argv);
void reveal_resources(AppObject *x, symbol *s, long argc, atom *argv);
void paths(AppObject *x, symbol *s, long argc, atom *argv);
void formats(AppObject *x, symbol *s, long argc, atom *argv);
void externs(AppObject *x, symbol *s, long argc, atom *argv);
void reportnonfactoryexternals(AppObject *x, symbol *s, long argc, atom *argv);
void dumppathcache(AppObject *x, symbol *s, long argc, atom *argv);
void sendtonamed(AppObject *x, symbol *s, long argc, atom *argv);
void handleremotesend(AppObject *x, symbol *s, long argc, atom *argv);
void midi(AppObject *x, symbol *s, long argc, atom *argv);
void midilist(AppObject *x, symbol *s, long argc, atom *argv);
void dspstatus(AppObject *x, symbol *s, long argc, atom *argv);
// The plug-in scan's preferences "vstscan" and "vstscanmode".
void define_scan_preferences();
long vstscan_getprogress(AppObject *x);
void *vstscan_gettooltip(AppObject *x);
void size(AppObject *x, symbol *s, long argc, atom *argv);
void goto_date(AppObject *x, long month, long day, long year);
void pupdate(AppObject *x, long px, long py);
void movecursor(AppObject *x, long px, long py);
void hidecursor(AppObject *x, symbol *s, long argc, atom *argv);
void showcursor(AppObject *x, symbol *s, long argc, atom *argv);
void printsymvalue(AppObject *x, symbol *name);
void printproperty(AppObject *x, symbol *classname, symbol *property);
void takedump(AppObject *x, symbol *s, long argc, atom *argv);
void printqueue(AppObject *x, symbol *s, long argc, atom *argv);
void findertest(AppObject *x, symbol *s, long argc, atom *argv);
void pathtest(AppObject *x, symbol *name, long flag);
void test2floats(AppObject *x, double a, double b);
void test3floats(AppObject *x, double a, double b, double c);
void test4floats(AppObject *x, double a, double b, double c, double d);
void test5floats(AppObject *x, symbol *s, long argc, atom *argv);
void testdialog(AppObject *x, symbol *message, symbol *initial);
void testschedulepurge(AppObject *x, symbol *s, long argc, atom *argv);
void membench(AppObject *x, symbol *s, long argc, atom *argv);
long within_freeobject_message(AppObject *x);
const char *getpattr_separator(AppObject *x);

// The theme rows.
void savetheme(AppObject *x, symbol *s, long argc, atom *argv);
void loadtheme(AppObject *x, symbol *s, long argc, atom *argv);
void setcolor(AppObject *x, symbol *s, long argc, atom *argv);
void setoption(AppObject *x, symbol *s, long argc, atom *argv);
void shortcut(AppObject *x, symbol *s, long argc, atom *argv);

// The menus' rows (app/interface/interface_menus.cpp).
void updatemenu(AppObject *x, ::_jm *sysmenu);
void refreshmenu(AppObject *x, symbol *command);
long updatecommand(AppObject *x, symbol *command, long *check);
void dbupdated(AppObject *x);
void updateclippings(AppObject *x);
void definecommand(AppObject *x, symbol *s, long argc, atom *argv);
void definecommandinstructions(AppObject *x, symbol *s, long argc, atom *argv);
void lookupcommand(AppObject *x, symbol *s, long argc, atom *argv, atom *rv);
void lookupcommandinstructions(AppObject *x, symbol *s, long argc, atom *argv, atom *rv);
void hidemenubar(AppObject *x);
void showmenubar(AppObject *x);
void snaptogrid(AppObject *x, long on);
// "new": an untitled patcher in a window of its own.
void newdefault(AppObject *x, symbol *s, long argc, atom *argv);

}  // namespace appobject
