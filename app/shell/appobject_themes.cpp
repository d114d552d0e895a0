// The application object's theme and option messages: saving the current interface colours as
// a theme of the user's own themes folder, loading a theme (the user's folder
// first, then the shipped one) and refreshing every window, and setting one colour.
#include <cstring>
#include <string>

#include "app/jucewind.h"
#include "app/shell/appobject_internal.h"
#include "ruv/atom.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace appobject {

namespace {

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The file name of a theme argument: the suffix is added when missing; a name that
// would leave the folder is refused.
bool theme_file(long argc, atom *argv, std::string *out)
{
    std::string name = "default";
    if (argc > 0 && argv[0].type == atomtype_sym && *atom_getsym(argv)->name) name = atom_getsym(argv)->name;
    if (name.find('/') != std::string::npos || name.find(':') != std::string::npos || name == "." ||
        name == "..") {
        error("%s: not a theme name", name.c_str());
        return false;
    }
    const std::string suffix = ".ruvtheme";
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        name += suffix;
    *out = name;
    return true;
}

bool file_in(short folder, const std::string &name)
{
    char full[MAX_PATH_CHARS];
    if (!folder || path_toabsolutesystempath(folder, name.c_str(), full) != 0) return false;
    short path = 0;
    char found[MAX_FILENAME_CHARS];
    return path_frompathname(full, &path, found) == 0;
}

void refresh_windows(AppObject *, symbol *, long, atom *)
{
    for (long i = jwind_getcount() - 1; i >= 0; --i)
        if (object *w = jwind_getat(i)) object_method(w, gensym("refresh"));
}

}  // namespace

void savetheme(AppObject *, symbol *, long argc, atom *argv)
{
    std::string name;
    if (!theme_file(argc, argv, &name)) return;
    const short folder = jcolor_user_themes_folder();
    if (!folder) {
        error("savetheme: no themes folder");
        return;
    }
    if (jcolor_savetheme(name.c_str(), folder, JCOLOR_THEME_STYLEDEFAULTS) != 0)
        error("savetheme: %s could not be written", name.c_str());
}

void loadtheme(AppObject *x, symbol *, long argc, atom *argv)
{
    std::string name;
    if (!theme_file(argc, argv, &name)) return;
    short folder = jcolor_user_themes_folder();
    if (!file_in(folder, name)) folder = jcolor_themes_folder();
    if (jcolor_loadtheme(name.c_str(), folder, JCOLOR_THEME_STYLEDEFAULTS) != 0) return;
    preferences_setsym(gensym("colortheme"), gensym(name.substr(0, name.size() - 9).c_str()));
    defer_low(x, M(refresh_windows), nullptr, 0, nullptr);
}

void setcolor(AppObject *, symbol *, long argc, atom *argv)
{
    if (argc != 5 || argv[0].type != atomtype_sym) return;
    for (long i = 1; i < 5; ++i)
        if (argv[i].type != atomtype_long && argv[i].type != atomtype_float) return;
    const jrgba c{atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3),
                  atom_getfloat(argv + 4)};
    jcolor_setcolor(atom_getsym(argv), &c, nullptr);
}

// "setoption <name> <integer>" and "shortcut <key> <atoms...>".
void setoption(AppObject *, symbol *, long argc, atom *argv)
{
    if (argc < 2 || argv[0].type != atomtype_sym) return;
    menu_setoption(atom_getsym(argv), (long)atom_getlong(argv + 1));
}

void shortcut(AppObject *, symbol *, long argc, atom *argv)
{
    if (argc < 2) return;
    shortcut_addentry(argv, argc - 1, argv + 1);
}

}  // namespace appobject
