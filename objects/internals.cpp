// Registration of the built-in message-object classes in their fixed order, and the
// label of a double-click action, a convention every built-in class shares.
#include "ruv/internals.h"

#include "kernel/objects/class_internal.h"
#include "media/midi/midiclasses.h"
#include "media/midi/midicommon.h"
#include "objects/ui/uiclasses.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/loader.h"
#include "ruv/midifile.h"
#include "ruv/msgobjects.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

void internals_dblclick_label(ruvclass *c, const char *label)
{
    if (!c || !label) return;
    // On the method's object when the class makes it: asking for it now would make
    // every method object of a class still collecting its methods.
    atom a;
    atom_setsym(&a, gensym(label));
    class_method_setattr_atoms(c, gensym("dblclick"), "label", gensym("symbol"), 0, 1, &a);
}

namespace {

// A class of one maker, made when a patch or a look-up first names it.
void defer_box(const char *name, void (*make)(void))
{
    class_register_deferred(gensym("box"), gensym(name), make);
}

// The MIDI classes, each made when a patch or a look-up first names it (a patch without
// MIDI objects makes none). The buses the input classes listen on are made here, as
// their classes would make them: MIDI input from the drivers' threads finds them from
// the start, with or without listeners.
void midi_classes_register()
{
    static const struct {
        const char *name;
        void (*make)(void);
        bool input;
    } classes[] = {
        {"bendin", bendin_initclass, true},
        {"bendout", bendout_initclass, false},
        {"ctlin", ctlin_initclass, true},
        {"ctlout", ctlout_initclass, false},
        {"midiformat", midiformat_initclass, false},
        {"midiin", midiin_initclass, true},
        {"notein", notein_initclass, true},
        {"noteout", noteout_initclass, false},
        {"midiparse", midiparse_initclass, false},
        {"midiout", midiout_initclass, false},
        {"pgmin", pgmin_initclass, true},
        {"pgmout", pgmout_initclass, false},
        {"polyin", polyin_initclass, true},
        {"polyout", polyout_initclass, false},
        {"rtin", rtin_initclass, true},
        {"sysexin", sysexin_initclass, true},
        {"touchin", touchin_initclass, true},
        {"touchout", touchout_initclass, false},
    };
    for (const auto &c : classes) {
        if (c.input) ruv::midi::midicommon_bus(c.name);
        defer_box(c.name, c.make);
    }
}

}  // namespace

void internals_initclass(void)
{
    static bool done = false;
    if (done) return;
    done = true;
    // Classes of later layers take their place in this order as they arrive. Those a
    // patch seldom names are made when one first does.
    menubar_initclass();
    loadbang_initclass();
    send_initclass();
    receive_initclass();
    value_initclass();
    print_initclass();
    through_initclass();
    abs_initclass();
    defer_box("accum", accum_initclass);
    defer_box("active", active_initclass);
    defer_box("bag", bag_initclass);
    bangbang_initclass();
    defer_box("change", change_initclass);
    closebang_initclass();
    defer_box("error", error_initclass);
    defer_box("expr", expr_initclass);
    follow_initclass();
    freebang_initclass();
    savebang_initclass();
    defer_box("gate", gate_initclass);
    defer_box("grab", grab_initclass);
    defer_box("if", ifthen_initclass);
    int_initclass();
    defer_box("key", key_initclass);
    defer_box("keyup", keyup_initclass);
    midi_classes_register();
    pack_initclass();
    defer_box("pcontrol", pcontrol_initclass);
    pvar_initclass();
    unpack_initclass();
    trigger_initclass();
    thispatcher_initclass();
    // toolfile
    route_initclass();
    defer_box("switch", switch_initclass);
    defer_box("stripnote", stripnote_initclass);
    defer_box("random", random_initclass);
    defer_box("seq", midiseq_initclass);
    // The interface boxes.
    uiclasses_initclass();
    // Files the loader does not open itself go to the "opened" objects.
    loader_setunopenedhandler(opened_load);
}
