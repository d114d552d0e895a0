// The application object's "setoption" (the options the program has switches for)
// and its shortcut list, which holds entries and binds nothing.
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/jcommand.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

struct ShortcutEntry {
    atom key;
    symbol *text;
};

std::vector<ShortcutEntry> &shortcuts()
{
    static std::vector<ShortcutEntry> list;
    return list;
}

}  // namespace

// The loader's switch for top-level patchers of collectives, the load-bang switch and
// the collective-only search switch do not exist in this program: those options are
// ignored like unknown ones.
void menu_setoption(symbol *option, long value)
{
    if (!option) return;
    object *app = static_cast<object *>(gensym("ruv")->thing);
    if (option == gensym("usesearchpath")) {
        if (value) path_addpath(path_getapppath(), 1, 0);
    } else if (option == gensym("overdrive")) {
        if (app) object_attr_setlong(app, gensym("overdrive"), value);
    } else if (option == gensym("ruvwindowvisible")) {
        if (app && object_attr_get(app, gensym("ruvatstartup")))
            object_attr_setlong(app, gensym("ruvatstartup"), value);
        post_mayshow();
    }
}

void shortcut_addentry(const atom *key, long argc, const atom *argv)
{
    if (!key) return;
    std::string text;
    for (long i = 0; i < argc && argv; ++i) {
        char *piece = nullptr;
        long size = 0;
        atom_gettext(1, const_cast<atom *>(argv + i), &size, &piece, 0);
        if (!text.empty()) text += " ";
        if (piece) text += piece;
        sysmem_freeptr(piece);
        if (text.size() > 1023) {
            text.resize(1023);
            break;
        }
    }
    shortcuts().push_back({*key, gensym(text.c_str())});
}

long shortcut_count(void)
{
    return (long)shortcuts().size();
}
