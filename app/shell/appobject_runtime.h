// The application object's runtime settings and queries (appobject_runtime.cpp),
// as the message table refers to them.
#pragma once

#include "patcher/view/canvas_settings.h"
#include "ruv/core.h"

// Declares the two shared flags and the handlers in the shapes their messages need: a typed value
// for a setter, a receiver symbol for a getter that replies, or a symbol with an atom count and
// array for a free argument list. A forward declaration of AppObject is enough, because the
// handlers take it only by pointer. Since the message table refers to these functions, a changed
// signature has to be matched by its entry there.
struct AppObject;

// Starts as 1, so refreshing is on until enablerefresh turns it off; getenablerefresh reports it.
RUV_API extern char g_ruv_flush;
// Written by ruvinwmenu with the opposite sense of its argument.
RUV_API extern char g_ruv_statusitemoff;

namespace appobject {

void set_timer(AppObject *, double ms);
void interval(AppObject *, double ms);
void sendinterval(AppObject *, symbol *receiver);
void seteventinterval(AppObject *x, long ms);
void geteventinterval(AppObject *x, symbol *receiver);
void setslop(AppObject *, double ms);
void getslop(AppObject *, symbol *receiver);
void setpollthrottle(AppObject *, long n);
void setqueuethrottle(AppObject *, long n);
void setsysqelemthrottle(AppObject *, long n);
void getpollthrottle(AppObject *, symbol *receiver);
void getqueuethrottle(AppObject *, symbol *receiver);
void getsysqelemthrottle(AppObject *, symbol *receiver);
// Takes the free argument form but ignores whatever is sent with the message; resume does the same
// and is its counterpart.
void stopscheduler(AppObject *, symbol *, long, atom *);
void resume(AppObject *, symbol *, long, atom *);
void preempt(AppObject *x, long on);
void checkpreempt(AppObject *x, symbol *receiver);
// A rate of 0 is a quiet no-op, while a negative or non-finite one posts an error.
void refreshrate(AppObject *, double rate);
void getrefreshrate(AppObject *, symbol *receiver);
void enablerefresh(AppObject *, long on);
void getenablerefresh(AppObject *, symbol *receiver);
void setdefaultpatcherwidth(AppObject *, long value);
void setdefaultpatcherheight(AppObject *, long value);
void getdefaultpatcherwidth(AppObject *, symbol *receiver);
void getdefaultpatcherheight(AppObject *, symbol *receiver);
void autoboxedit(AppObject *, long on);
void getautoboxedit(AppObject *, symbol *receiver);
void selecttextonclick(AppObject *, long on);
void getselecttextonclick(AppObject *, symbol *receiver);
void getimportfontscale(AppObject *, symbol *receiver);
void getenablepathcache(AppObject *, symbol *receiver);
void useslowbutcompletesearching(AppObject *, long on);
void sortpatcherdictonsave(AppObject *, long on);
void dbenable(AppObject *, long on);
void userprefcfminstall(AppObject *, long value);
void lowprioritycollectives(AppObject *, long on);
void showstylemap(AppObject *, long on);
void setdefaultscrollbarwidth(AppObject *, long value);
void mempagealign(AppObject *, long on);
// Takes no value: it can only raise the mark, and no handler here lowers it.
void optionsdirty(AppObject *);
void setdlgtofilepath(AppObject *, long on);
void getsetdlgtofilepath(AppObject *, symbol *receiver);
void setdialogpath(AppObject *, symbol *key, symbol *folder);
void setmirrortoconsole(AppObject *, long on);
void getmirrortoconsole(AppObject *, symbol *receiver);
void debugrepaints(AppObject *, long);
void coalescerepaintrectangles(AppObject *, long);
void triggerrepaintsfrommainthread(AppObject *, long);
void ruvinwmenu(AppObject *, long value);
void safemode(AppObject *, long on);
void notypeinfo(AppObject *, long on);
void setcontext(AppObject *, long n);
void usecontext(AppObject *, long on);
void disablecfmobjects(AppObject *, long value);
void dumpxpcolls(AppObject *, long value);
void debugipc(AppObject *, long on);
void setpbs(AppObject *x, symbol *mode);
// Returns the symbol to its caller instead of replying to a receiver, unlike the other getters.
symbol *getpbs(AppObject *x);
void settranslation(AppObject *, symbol *name);
void getversion(AppObject *, symbol *receiver);
void getsystem(AppObject *, symbol *receiver);
void getarch(AppObject *, symbol *receiver);
void getruntime(AppObject *, symbol *receiver);
// Has no message-name parameter, unlike system and runtime, which call it after removing their own
// first atom.
void resend(AppObject *x, long argc, atom *argv);
void system(AppObject *x, symbol *, long argc, atom *argv);
void runtime(AppObject *x, symbol *, long argc, atom *argv);
// Replies only when the attribute exists, can be read and holds at least one value.
void sendattr(AppObject *x, symbol *name, symbol *receiver);
void debug(AppObject *, long on);
void boxcolor(AppObject *, long index, long red, long green, long blue, long save);
void getboxcolor(AppObject *, long index, symbol *receiver);
// With the free argument form, the handler itself has to check the count and the atom types before
// it reads them.
void glengine(AppObject *, symbol *, long argc, atom *argv);
void defaultglcontext(AppObject *, symbol *, long argc, atom *argv);
void installvideoengine(AppObject *x, symbol *, long argc, atom *argv);
void installglengine(AppObject *x, symbol *, long argc, atom *argv);

}  // namespace appobject
