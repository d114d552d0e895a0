// What the application object's files share: its instance record, the way its
// queries reply to a named receiver, and the registration of its message table.
#pragma once

#include "ruv/core.h"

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
void openrecent(AppObject *x, symbol *s, long argc, atom *argv);
void openrecentproject(AppObject *x, symbol *s, long argc, atom *argv);
long window(AppObject *x, symbol *s, long argc, atom *argv, atom *rv);
void hidesubs(AppObject *x, symbol *s, long argc, atom *argv);
// After a Window-menu command: the custom menu bar hears the chosen item's place.
void windowmenu_report(long argc, atom *argv);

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
