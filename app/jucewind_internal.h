// What the window object's files share: its record, the symbols they compare
// against, and the helpers that ask the owner and the native window.
#pragma once

#include <cstdint>

#include "app/jucewind.h"
#include "ruv/core.h"

class RuvTopLevelWindow;

struct _jwind {
    object ob;
    void *obex;
    RuvTopLevelWindow *wind;  // owned
    object *assoc;            // the owner
    object *commandtarget;
    int64_t refcount;
    symbol *pendingFlags[20];
    long pendingCount;
    atom pendingRect[4];
    long pendingRectKind;  // 0 none, 1 "rect", 2 "windowrect"
    char hasmenu;
    char active;
    int32_t contentConstraints[4];  // minimum width, height, maximum width, height
    void *repaintQueue;
};
typedef struct _jwind t_jwind;

namespace jwind_impl {

symbol *S(const char *name);

// The live window object of a toolkit component, or null.
t_jwind *from_component(juce::Component *c);
t_jwind *at(long index);

// The owner answers a method (any non-null answer counts).
bool owner_implements(t_jwind *x, const char *selector);
symbol *owner_sym(t_jwind *x, const char *attribute);
char owner_char(t_jwind *x, const char *attribute);

long close(t_jwind *x);
long save(t_jwind *x);
long saveas(t_jwind *x);
long closeall();

// The legacy window protocol and the saved window lines.
void add_legacy_methods(ruvclass *c);
void apply_flag(t_jwind *x, symbol *flag);

}  // namespace jwind_impl
