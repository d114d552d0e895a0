// Toolbar definitions read from the interface file: toolbars listing commands, menus
// and controls by name, toolbar groups naming the toolbar of each window edge,
// controls (toolbar items made by a box class) and command groups; the click on a
// toolbar item and its status. Main thread only.
#pragma once

#include "ruv/core.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"

RUV_BEGIN_C

struct _linklist;
struct _dictionary;

typedef struct _jcontrol {
    object ob;
    symbol *id;
    symbol *label;
    symbol *classname;
    symbol *updatemessage;
    symbol *target;
    symbol *extra;
    int64_t length;
    int64_t minlength;
    double initial;
    double minimum;
    double maximum;
    symbol *enabler;
    t_jcommand *enablercommand;  // looked up on first use, then kept
    symbol *color;
    int64_t flags;
} t_jcontrol;

typedef struct _jtoolbaritem {
    object ob;
    symbol *name;
    t_jcommand *command;
    t_jmenu *menu;
    symbol *dragrole;
    t_jcontrol *control;
} t_jtoolbaritem;

typedef struct _jtoolbar {
    object ob;
    symbol *id;
    struct _linklist *items;  // of t_jtoolbaritem, freed with the toolbar
    int64_t flags;
} t_jtoolbar;

typedef struct _jtoolbargroup {
    object ob;
    symbol *id;
    symbol *toolbar;  // bottom edge
    symbol *toptoolbar;
    symbol *lefttoolbar;
    symbol *righttoolbar;
} t_jtoolbargroup;

typedef struct _jcommandgroup {
    object ob;
    symbol *id;
    struct _linklist *commands;  // of symbols
} t_jcommandgroup;

RUV_API t_jtoolbar *jtoolbar_fromdictionary(struct _dictionary *entry);
RUV_API t_jtoolbar *jtoolbar_new(symbol *id, long count, atom *names);
RUV_API long jtoolbar_appendcommand(t_jtoolbar *toolbar, symbol *name);
RUV_API t_jtoolbar *jtoolbar_lookup(symbol *id);
RUV_API void jtoolbar_funall(t_jtoolbar *toolbar, void (*fn)(t_jtoolbaritem *item, void *arg), void *arg);
RUV_API t_jtoolbaritem *jtoolbaritem_new(symbol *name);
RUV_API void jtoolbaritem_getname(t_jtoolbaritem *item, symbol **out);
RUV_API void jtoolbaritem_getlabel(t_jtoolbaritem *item, symbol **out);
RUV_API long jtoolbaritem_processclick(t_jtoolbaritem *item, object *window, object *owner, long popup,
                                       long x, long y);
RUV_API long jtoolbaritem_getstatus(t_jtoolbaritem *item, object *owner, long *state, long *enabled);

RUV_API t_jtoolbargroup *jtoolbargroup_fromdictionary(struct _dictionary *entry);
RUV_API t_jtoolbargroup *jtoolbargroup_new(symbol *id, symbol *toolbar, symbol *toptoolbar,
                                           symbol *lefttoolbar, symbol *righttoolbar);
RUV_API t_jtoolbargroup *jtoolbargroup_lookup(symbol *id);

RUV_API t_jcontrol *jcontrol_fromdictionary(struct _dictionary *entry);
RUV_API t_jcontrol *jcontrol_lookup(symbol *id);

RUV_API t_jcommandgroup *jcommandgroup_fromdictionary(struct _dictionary *entry);
RUV_API t_jcommandgroup *jcommandgroup_new(symbol *id, long count, atom *names);
RUV_API long jcommandgroup_contains(symbol *group, symbol *command);

RUV_END_C
