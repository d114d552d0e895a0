// The outlet recorder of the application's tests (see message_recorder.h).
#include "message_recorder.h"

#include <cstdio>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"

namespace apptest {

namespace {

// Logs the messages an outlet sends as lines of text that a test can compare. A connected outlet
// calls record or record_bang, which append to the vector that recorder_lines hands out. The class
// is built once, on the first call of recorder_new, and later recorders share it. The object
// header must stay the first member, since the code casts between object and Recorder pointers.
struct Recorder {
    object ob;
    std::vector<std::string> *lines;
};

ruvclass *s_class = nullptr;

std::string text_of(const atom &a)
{
    char buffer[64];
    switch (a.type) {
        case atomtype_long:
            return std::to_string((long)atom_getlong(&a));
        case atomtype_float:
            // %g keeps six significant digits and drops trailing zeros: 0.5 gives "0.5" and
            // 1234567 gives "1.23457e+06".
            std::snprintf(buffer, sizeof buffer, "%g", atom_getfloat(&a));
            return buffer;
        case atomtype_sym:
            return atom_getsym(&a)->name;
        default:
            return "?";
    }
}

void record(Recorder *x, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i) line += " " + text_of(argv[i]);
    x->lines->push_back(line);
}

void record_bang(Recorder *x)
{
    x->lines->push_back("bang");
}

void recorder_free(Recorder *x)
{
    delete x->lines;
}

}  // namespace

object *recorder_new()
{
    if (!s_class) {
        s_class = class_new("testrecorder", nullptr, reinterpret_cast<method>(recorder_free),
                            (long)sizeof(Recorder), nullptr, 0);
        class_addmethod(s_class, reinterpret_cast<method>(record), "anything", atomtype_gimme, 0);
        class_addmethod(s_class, reinterpret_cast<method>(record), "list", atomtype_gimme, 0);
        class_addmethod(s_class, reinterpret_cast<method>(record_bang), "bang", 0);
        class_register(gensym("nobox"), s_class);
    }
    auto *x = static_cast<Recorder *>(object_alloc(s_class));
    // The memory comes from object_alloc, which runs no C++ constructor, so the log is a pointer
    // filled here and deleted in recorder_free.
    x->lines = new std::vector<std::string>();
    return &x->ob;
}

std::vector<std::string> &recorder_lines(object *recorder)
{
    return *reinterpret_cast<Recorder *>(recorder)->lines;
}

object *record_outlet(object *x, long index)
{
    object *r = recorder_new();
    outlet_add(outlet_nth(x, index), r);
    return r;
}

}  // namespace apptest
