// What the text editor window's files share: its record and the helpers they call
// across files.
#pragma once

#include <string>

#include "editor/texteditor/jed.h"
#include "ruv/linklist.h"

class JedFrameComponent;
class JedTextEditor;

struct _jed {
    object ob;
    void *obex;
    object *owner;  // not owned
    object *window;
    JedFrameComponent *frame;
    JedTextEditor *editor;  // the frame's
    symbol *filename;
    symbol *title;
    short path;
    double rect[4];
    char dirty;
    char visible;
    char scratch;
    symbol *fontname;
    double fontsize;
    char fontface;  // bit 0 bold, bit 1 italic
    symbol *syntax;
    linklist *errors;  // annotation dictionaries, owned
    double dummycolor[4];
};

namespace jed_impl {

symbol *S(const char *name);
bool alive(object *o);
bool owner_has(t_jed *x, const char *selector);

// The whole text as UTF-8.
std::string text_of(t_jed *x);
long settext(t_jed *x, const char *text, symbol *charset);
void updatesyntax(t_jed *x);
void setfilename(t_jed *x, const char *name, short path);
void remember_location(t_jed *x, symbol *key);
void showwindow(t_jed *x);
void apply_font(t_jed *x);
// The font every new editor starts with (the last one applied).
symbol *default_font();

long saveto(t_jed *x, const char *name, short path);
void openwindow(t_jed *x);
void openexternaleditor(t_jed *x);

void add_commands(ruvclass *c);

}  // namespace jed_impl
