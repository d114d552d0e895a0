// The interface definition file: the sections read in their order (colours, style
// defaults, commands, menus, the menu bar, controls, command groups, toolbars, toolbar
// groups), kept for the program's run with the menu records, and the interface
// start-up and shutdown.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/jm_menubar.h"
#include "graphics/menus/interface_entries.h"
#include "graphics/menus/keycommands.h"
#include "kernel/text/json_reader_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/boxstyle.h"
#include "ruv/core.h"
#include "ruv/dictionary.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/json.h"
#include "ruv/jtoolbar.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"

void jmenu_commands_free();
void jtoolbar_definitions_free();
extern "C" char g_ruv_snaptogrid;

namespace {

t_jmenubar *s_menubar = nullptr;
bool s_initialised = false;

symbol *S(const char *s)
{
    return gensym(s);
}

// Undo steps of command edits are named by what the menus show for them.
symbol *interface_label(symbol *name, long kind)
{
    if (kind == JPATCHERCONTROLLER_LABEL_MENU) {
        t_jmenu *menu = jmenu_lookup(name);
        return menu ? menu->label : nullptr;
    }
    t_jcommand *command = jcommand_lookup(name);
    return command ? jcommand_getlabel(command) : nullptr;
}

// Each dictionary element of a section's array, in order; other elements are skipped.
template <typename F>
void each_entry(dictionary *d, const char *section, F fn)
{
    object *array = nullptr;
    if (dictionary_getatomarray(d, S(section), &array) != RUV_ERR_NONE || !array) return;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(array), &ac, &av);
    symbol *const dictionary_class = S("dictionary");
    for (long i = 0; i < ac; ++i) {
        if (av[i].type != atomtype_obj) continue;
        object *o = static_cast<object *>(atom_getobj(av + i));
        if (object_classname(o) == dictionary_class) fn(reinterpret_cast<dictionary *>(o));
    }
}

}  // namespace

void jmenu_init(void)
{
    if (s_initialised) return;
    s_initialised = true;
    themecolor_initclass();
    for (const char *s : {"", "-", "ruv", "number", "index", "name", "window", "helpmenu", "updatecommand",
                          "getassoc", "getptr", "owner", "<apple>", "preferences"})
        gensym(s);
}

long jmenu_interface_fromdictionary(dictionary *d)
{
    if (!d) return 0;
    each_entry(d, "colors", [](dictionary *e) { jcolor_fromdictionary(e); });
    object *defaults = nullptr;
    if (dictionary_getdictionary(d, S("styledefaults"), &defaults) == RUV_ERR_NONE && defaults)
        style_defaultcolors_fromdictionary(reinterpret_cast<dictionary *>(defaults));
    each_entry(d, "commands", [](dictionary *e) { jcommand_fromdictionary(e); });
    each_entry(d, "menus", [](dictionary *e) { jmenu_fromdictionary(e); });
    object *bar = nullptr;
    if (dictionary_getdictionary(d, S("menubar"), &bar) == RUV_ERR_NONE && bar) {
        if (s_menubar) object_free(s_menubar);
        s_menubar = jmenubar_fromdictionary(reinterpret_cast<dictionary *>(bar), nullptr, "menus_runtime");
    }
    each_entry(d, "controls", [](dictionary *e) { jcontrol_fromdictionary(e); });
    each_entry(d, "commandgroups", [](dictionary *e) { jcommandgroup_fromdictionary(e); });
    each_entry(d, "toolbars", [](dictionary *e) { jtoolbar_fromdictionary(e); });
    each_entry(d, "toolbargroups", [](dictionary *e) { jtoolbargroup_fromdictionary(e); });
    return 0;
}

long jmenu_interface_fromjsonfile(const char *name, short path)
{
    dictionary *file = nullptr;
    // Its strings are read as symbols or as text only: made symbols at once.
    const long err = dictionary_read_symbols(name, path, &file);
    if (err != 0 || !file) return err ? err : -1;
    object *interface = nullptr;
    const ruv_err found = dictionary_getdictionary(file, S("interface"), &interface);
    if (found != RUV_ERR_NONE || !interface) {
        object_free(file);
        return found ? found : -1;
    }
    // Kept for the program's run: taken out of the file's dictionary before it goes.
    dictionary_chuckentry(file, S("interface"));
    object_free(file);
    jmenu_interface_fromdictionary(reinterpret_cast<dictionary *>(interface));
    jmenu_interface_keepdictionary(reinterpret_cast<dictionary *>(interface));
    return 0;
}

long jmenu_interface_fromfile(const char *name, short path)
{
    if (!name) return -1;
    char copy[512];
    std::snprintf(copy, sizeof copy, "%s", name);
    char full[MAX_PATH_CHARS];
    std::error_code ec;
    if (path_toabsolutesystempath(path, copy, full) != 0 || !std::filesystem::is_regular_file(full, ec))
        return -1;
    long type = 0;
    if (fileformat_filetype(copy, path, &type, nullptr, 0, 0) != 0) return -1;
    if (type != (long)RUV_FOURCC('T', 'E', 'X', 'T') && type != (long)RUV_FOURCC('J', 'S', 'O', 'N'))
        return 0;
    return jmenu_interface_fromjsonfile(copy, path);
}

void jmenu_shutdown(void)
{
    jpatchercontroller_setlabelsource(nullptr);
    // The bar shows the menus' platform menus: it goes first.
    jm_shutdown();
    if (s_menubar) object_free(s_menubar);
    s_menubar = nullptr;
    jtoolbar_definitions_free();
    interface_keycommands_free();
    jmenu_commands_free();
    jmenu_interface_keepdictionary(nullptr);
}

void interface_init(void)
{
    gensym("g_ruv_snaptogrid")->thing = &g_ruv_snaptogrid;
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) != 0 || !folder) {
        cpost("no interfaces folder, you are in serious trouble!\n");
        return;
    }
    jmenu_init();
    jmenu_interface_fromfile("ruvinterface.json", folder);
    jpatchercontroller_setlabelsource(interface_label);
    jcolor_initthemes(folder);
    // The platform's application menu items run these by their four-character codes.
    jmenu_command_setid(S("quit"), (long)RUV_FOURCC('q', 'u', 'i', 't'));
    jmenu_command_setid(S("about"), (long)RUV_FOURCC('a', 'b', 'o', 'u'));
    jmenu_command_setid(S("preferences"), (long)RUV_FOURCC('p', 'r', 'e', 'f'));
}

void interface_shutdown(void)
{
    jmenu_shutdown();
    jcolor_shutdown();
}
