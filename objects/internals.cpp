// Registration of the built-in message-object classes in their fixed order, and the
// label of a double-click action, a convention every built-in class shares.
#include "ruv/internals.h"

#include "kernel/objects/class_internal.h"
#include "media/midi/midiclasses.h"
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

void internals_initclass(void)
{
    static bool done = false;
    if (done) return;
    done = true;
    // Classes of later layers take their place in this order as they arrive.
    menubar_initclass();
    loadbang_initclass();
    send_initclass();
    receive_initclass();
    value_initclass();
    print_initclass();
    through_initclass();
    abs_initclass();
    accum_initclass();
    active_initclass();
    bag_initclass();
    bangbang_initclass();
    change_initclass();
    closebang_initclass();
    error_initclass();
    expr_initclass();
    follow_initclass();
    freebang_initclass();
    savebang_initclass();
    gate_initclass();
    grab_initclass();
    ifthen_initclass();
    int_initclass();
    key_initclass();
    keyup_initclass();
    bendin_initclass();
    bendout_initclass();
    ctlin_initclass();
    ctlout_initclass();
    midiformat_initclass();
    midiin_initclass();
    notein_initclass();
    noteout_initclass();
    midiparse_initclass();
    midiout_initclass();
    pgmin_initclass();
    pgmout_initclass();
    polyin_initclass();
    polyout_initclass();
    rtin_initclass();
    sysexin_initclass();
    touchin_initclass();
    touchout_initclass();
    pack_initclass();
    pcontrol_initclass();
    pvar_initclass();
    unpack_initclass();
    trigger_initclass();
    thispatcher_initclass();
    // toolfile
    route_initclass();
    switch_initclass();
    stripnote_initclass();
    random_initclass();
    midiseq_initclass();
    // The interface boxes.
    uiclasses_initclass();
    // Files the loader does not open itself go to the "opened" objects.
    loader_setunopenedhandler(opened_load);
}
