// Support of the drawables' tests: a recording client of a drawable's notifications (the
// matrix output arrives as "typedmess" with the message's atoms), and reads of a chunk's
// vertex matrix.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundles/orvane/geometry/tzl_glchunk.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/symbol.h"

namespace drawtest {

inline symbol *S(const char *s)
{
    return gensym(s);
}

// The texts of the atoms of each "typedmess" notification heard, one string a message.
struct Recorder {
    object ob;
    std::vector<std::string> *heard;
};

inline t_tzl_class *recorder_class()
{
    static t_tzl_class *c = nullptr;
    if (c) return c;
    auto notify = [](Recorder *x, symbol *, symbol *msg, void *, void *data) -> void * {
        if (msg != gensym("typedmess") || !data) return nullptr;
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(static_cast<atomarray *>(data), &ac, &av);
        std::string text;
        for (long i = 0; i < ac; ++i) {
            if (i) text += ' ';
            text += atom_gettype(av + i) == atomtype_sym ? atom_getsym(av + i)->name
                                                         : std::to_string(atom_getlong(av + i));
        }
        x->heard->push_back(text);
        return nullptr;
    };
    c = tzl_class_new("drawables_test_recorder",
                      reinterpret_cast<method>(+[]() -> void * { return nullptr; }), nullptr,
                      (long)sizeof(Recorder), 0L, 0L);
    tzl_class_addmethod(c, reinterpret_cast<method>(+notify), "notify", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_register(c);
    return c;
}

// Attached to a drawable's registered name while it lives.
struct Listener {
    std::vector<std::string> heard;
    Recorder *client;
    symbol *name;
    explicit Listener(void *drawable) : name(tzl_attr_getsym(drawable, gensym("name")))
    {
        client = static_cast<Recorder *>(tzl_object_alloc(recorder_class()));
        client->heard = &heard;
        tzl_object_attach(name, client);
    }
    ~Listener()
    {
        tzl_object_detach(name, client);
        tzl_object_free(client);
    }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;
};

inline t_tzl_matrix_info info_of(void *matrix)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    tzl_object_method(matrix, gensym("getinfo"), &info);
    return info;
}

// Vertex (column j, row i) of a chunk's vertex matrix.
inline const float *vertex_at(const tzl_glchunk *chunk, long j, long i = 0)
{
    const t_tzl_matrix_info info = info_of(chunk->vertex_matrix);
    char *data = nullptr;
    tzl_object_method(chunk->vertex_matrix, gensym("getdata"), &data);
    return reinterpret_cast<const float *>(data + i * info.dimstride[1] + j * info.dimstride[0]);
}

}  // namespace drawtest
