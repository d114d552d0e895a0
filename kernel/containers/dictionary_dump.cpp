// The dump of a dictionary to the console or the system log, one line per entry,
// with nested dictionaries and atom arrays opened on request.
#include <cstdio>
#include <string>

#include "kernel/containers/dictionary_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/string.h"

namespace {

// Longest value text of a line, terminating zero included.
constexpr size_t kValueMax = 2048;

// A string object gives its own text, and every other value goes through atom_string.
std::string value_text(const atom *a)
{
    std::string text;
    if (atomisstring(a)) {
        const char *t = string_getptr(static_cast<string *>(a->value.v_obj));
        text = t ? t : "";
    } else {
        text = atom_string(a);
    }
    // Leaves room for the terminating zero: a text of 3000 characters is cut to 2047.
    if (text.size() >= kValueMax) text.resize(kValueMax - 1);
    return text;
}

struct DumpArgs {
    long recurse;
    long to_system_log;
};

// The line is passed as an argument, not as the format, so a percent sign in a key or value prints
// as it stands. Only the cpost form adds a newline.
void emit(const DumpArgs &d, const std::string &line)
{
    if (d.to_system_log)
        cpost("%s\n", line.c_str());
    else
        post("%s", line.c_str());
}

// The type is tested first, so v_obj is read as an object only when the atom holds one.
bool is_dictionary(const atom *a)
{
    return a->type == atomtype_obj && atomisdictionary(a) && !object_isnogood(a->value.v_obj);
}

bool is_atomarray(const atom *a)
{
    return a->type == atomtype_obj && atomisatomarray(a) && !object_isnogood(a->value.v_obj);
}

// Declared early because the calls form a circle: dump, dump_entry, dump_nested and dump again.
void dump(dictionary *x, const DumpArgs &d);

void dump_nested(const atom *a, const DumpArgs &d)
{
    emit(d, "--begin--");
    dump(static_cast<dictionary *>(a->value.v_obj), d);
    emit(d, "--end--");
}

long dump_entry(dictionary_entry *e, void *arg)
{
    const DumpArgs &d = *static_cast<DumpArgs *>(arg);
    char head[64];
    std::snprintf(head, sizeof head, ", type %ld, value ", static_cast<long>(e->value.type));
    // Joined as strings, so only the short type part has to fit in head and a long key is not cut.
    emit(d, std::string("key: ") + (e->key ? e->key->name : "") + head + value_text(&e->value));
    if (!d.recurse) return 0;
    if (is_dictionary(&e->value)) {
        dump_nested(&e->value, d);
    } else if (is_atomarray(&e->value)) {
        auto *array = static_cast<atomarray *>(e->value.value.v_obj);
        char line[64];
        std::snprintf(line, sizeof line, "-> atomarray (%ld items)", static_cast<long>(array->ac));
        emit(d, line);
        for (int64_t i = 0; i < array->ac; ++i) {
            const atom item = array->av[i];
            std::snprintf(line, sizeof line, "%ld: ", static_cast<long>(i));
            emit(d, line + value_text(&item));
            // A dictionary inside an array is opened, but an array inside an array gets only its
            // one line.
            if (is_dictionary(&item)) dump_nested(&item, d);
        }
    }
    return 0;
}

void dump(dictionary *x, const DumpArgs &d)
{
    // The const_cast only satisfies the void pointer parameter; dump_entry reads the arguments
    // back as const.
    dictionary_read_entries(x, dump_entry, const_cast<DumpArgs *>(&d));
}

}  // namespace

void dictionary_dump(dictionary *x, long recurse, long to_system_log)
{
    if (!x) return;
    const DumpArgs d{recurse, to_system_log};
    dump(x, d);
}
