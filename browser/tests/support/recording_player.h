// For the browser's tests: a media player class of a given name, as the outside
// engines' players are, that logs every message a controller sends it, answers
// "__controller__" by linking itself to the object bound to that name, and reports
// the play state and position a test gives it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace ruvtest {

struct Player {
    object ob;
    void *obex;
    long state;
    double position;
    long asked;  // how often its state was asked for
    long bangs;
};

inline std::vector<std::string> &player_log()
{
    static std::vector<std::string> log;
    return log;
}

inline std::string player_atom_text(const atom &a)
{
    if (a.type == atomtype_long) return std::to_string(a.value.v_long);
    if (a.type == atomtype_sym) return a.value.v_sym->name;
    return "?";
}

inline void *player_new(symbol *name, long, atom *)
{
    auto *p = static_cast<Player *>(object_alloc(class_findbyname(gensym("box"), name)));
    p->state = 0;
    p->position = 0;
    p->asked = 0;
    p->bangs = 0;
    return p;
}

inline void player_controller(Player *p, symbol *, long, atom *)
{
    player_log().emplace_back("__controller__");
    if (auto *controller = static_cast<object *>(gensym("__controller__")->thing))
        object_method(controller, gensym("link"), p);
}

inline void player_message(Player *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i) line += " " + player_atom_text(argv[i]);
    player_log().push_back(line);
}

inline void player_bang(Player *p)
{
    ++p->bangs;
    player_log().emplace_back("bang");
}

inline void player_getplaystate(Player *p, long *state, double *position, long *third)
{
    ++p->asked;
    *state = p->state;
    *position = p->position;
    *third = 0;
}

// The player tells its clients its new state, as a playing player does.
inline void player_report(Player *p, long state, double position)
{
    p->state = state;
    p->position = position;
    object_notify(p, gensym("update"), nullptr);
}

// Made by name in patchers; registered once per name.
inline void register_player(const char *name)
{
    if (class_findbyname(gensym("box"), gensym(name))) return;
    const auto m = [](auto fn) { return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn)); };
    ruvclass *c = class_new(name, m(player_new), nullptr, sizeof(Player), nullptr, atomtype_gimme, 0);
    class_obexoffset_set(c, offsetof(Player, obex));
    class_addmethod(c, m(player_controller), "__controller__", atomtype_gimme, 0);
    for (const char *message : {"open", "read", "loop", "toggleplay"})
        class_addmethod(c, m(player_message), message, atomtype_gimme, 0);
    class_addmethod(c, m(player_bang), "bang", 0);
    class_addmethod(c, m(player_getplaystate), "getplaystate", atomtype_cant, 0);
    class_register(gensym("box"), c);
}

}  // namespace ruvtest
