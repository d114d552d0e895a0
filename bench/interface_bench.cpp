// Speed of the interface definitions: reading the shipped interface file and building
// every colour, command, menu, the menu bar and the toolbars from it, as the start-up
// does; and refreshing the largest shipped menu before it opens ("updatemenu") for a
// window whose owner answers every command's "updatecommand".
#include <benchmark/benchmark.h>

#include "graphics/menus/jm_menu.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

// Returns 0 when the folder is not found and has then already reported the error, so callers need
// only test for 0 and return.
short interfaces_folder(benchmark::State &state)
{
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) != 0 || !folder) {
        state.SkipWithError("no interfaces folder beside the program");
        return 0;
    }
    return folder;
}

// Times jmenu_interface_fromfile alone; the clearing between readings happens while the clock is
// paused.
void BM_ReadTheShippedInterfaceFile(benchmark::State &state)
{
    const short folder = interfaces_folder(state);
    if (!folder) return;
    jmenu_init();
    for (auto _ : state) {
        if (jmenu_interface_fromfile("ruvinterface.json", folder) != 0)
            state.SkipWithError("the file was not read");
        state.PauseTiming();
        // The next reading makes them anew, as the only start-up does.
        jmenu_shutdown();
        state.ResumeTiming();
    }
    state.SetLabel("ms per reading, with every command, menu, bar and toolbar built");
}
BENCHMARK(BM_ReadTheShippedInterfaceFile)->Unit(benchmark::kMillisecond);

// One layout for both helper classes. Only the window class reads assoc, through "getassoc"; it is
// a plain pointer and frees nothing.
struct Holder {
    object ob;
    object *assoc;
};

// Registers either a window class, which names its owner and agrees to close, or an owner class,
// which answers "updatecommand". The lambdas capture nothing, so they convert to plain function
// pointers and can serve as methods.
ruvclass *make_class(const char *name, bool window)
{
    ruvclass *c = class_new(name, nullptr, nullptr, (long)sizeof(Holder), nullptr, 0);
    if (window) {
        void *(*getassoc)(Holder *) = [](Holder *x) -> void * { return x->assoc; };
        class_addmethod(c, reinterpret_cast<method>(getassoc), "getassoc", atomtype_cant, 0);
        long (*canclose)(Holder *) = [](Holder *) -> long { return 1; };
        class_addmethod(c, reinterpret_cast<method>(canclose), "canclose", atomtype_cant, 0);
    } else {
        // Answers 1 whatever the command, and leaves the long it is given untouched.
        long (*update)(Holder *, symbol *, long *) = [](Holder *, symbol *, long *) -> long { return 1; };
        class_addmethod(c, reinterpret_cast<method>(update), "updatecommand", atomtype_cant, 0);
    }
    class_register(gensym("nobox"), c);
    return c;
}

// The shipped menu with the most items.
t_jmenu *largest_menu()
{
    // The menu names come from the dictionary of the interface file, so it has to be read first.
    // Without a dictionary or a "menus" array the result is null.
    dictionary *d = jmenu_interface_getdictionary();
    object *menus = nullptr;
    if (!d || dictionary_getatomarray(d, gensym("menus"), &menus) != RUV_ERR_NONE || !menus) return nullptr;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(menus), &ac, &av);
    t_jmenu *best = nullptr;
    for (long i = 0; i < ac; ++i) {
        symbol *id = nullptr;
        auto *entry = static_cast<dictionary *>(atom_getobj(av + i));
        // Entries that are no object or have no id are passed over, as are ids that jmenu_lookup
        // does not find.
        if (!entry || dictionary_getsym(entry, gensym("id"), &id) != RUV_ERR_NONE) continue;
        t_jmenu *m = jmenu_lookup(id);
        // The strict comparison keeps the earlier menu on a tie: of 12, 30 and 30 items the second
        // is chosen.
        if (m && (!best || jm_itemcount(m->sysmenu) > jm_itemcount(best->sysmenu))) best = m;
    }
    return best;
}

void BM_RefreshTheLargestMenuBeforeItOpens(benchmark::State &state)
{
    const short folder = interfaces_folder(state);
    if (!folder) return;
    jmenu_init();
    if (jmenu_interface_fromfile("ruvinterface.json", folder) != 0) {
        state.SkipWithError("the file was not read");
        return;
    }
    t_jmenu *menu = largest_menu();
    auto *owner = static_cast<Holder *>(object_alloc(make_class("benchmenuowner", false)));
    auto *window = static_cast<Holder *>(object_alloc(make_class("benchmenuwindow", true)));
    // Ties the window to its owner: "getassoc" on the window now returns the object that answers
    // "updatecommand".
    window->assoc = &owner->ob;
    // Only the refresh is timed; the reading, the search for the menu and the two objects are
    // prepared beforehand.
    for (auto _ : state) interface_setmenus_forwindow(&window->ob, menu->sysmenu);
    state.SetLabel("ms per refresh of a menu of " + std::to_string(jm_itemcount(menu->sysmenu)) + " items");
    // The helper objects go before jmenu_shutdown. The label was made earlier because it still
    // reads the menu's item count.
    object_free(window);
    object_free(owner);
    jmenu_shutdown();
}
BENCHMARK(BM_RefreshTheLargestMenuBeforeItOpens)->Unit(benchmark::kMillisecond);

}  // namespace
