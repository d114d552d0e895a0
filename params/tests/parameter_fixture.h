// A patcher without a window holding boxes of a small value-holding class, and a
// client that records what the parameter hub tells it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/patcher.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace paramtest {

inline symbol *S(const char *t)
{
    return gensym(t);
}

// "ptval": a box class whose whole state is one number it answers to getvalueof and
// takes with setvalueof.
struct Valued {
    object ob;
    void *obex;
    double value;
    long sets;  // setvalueof calls
};

ruvclass *valued_class();
// The class of the recording client.
ruvclass *recorder_class();

struct Recorder {
    object ob;
    std::vector<std::string> *seen;
};

// A recording client attached to an object for as long as it lives.
struct RecorderOn {
    explicit RecorderOn(object *of)
        : of(of), rec(static_cast<Recorder *>(object_new(S("nobox"), S("precorder"))))
    {
        if (rec) object_attach_byptr(rec, of);
    }
    ~RecorderOn()
    {
        if (!rec) return;
        object_detach_byptr(rec, of);
        object_free(rec);
    }
    RecorderOn(const RecorderOn &) = delete;
    RecorderOn &operator=(const RecorderOn &) = delete;
    // How often it heard `message` since it was last cleared.
    long heard(const char *message) const { return std::count(rec->seen->begin(), rec->seen->end(), message); }
    object *of;
    Recorder *rec;
};

class ParamPatcher : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A box of "ptval" made as a document's box is, with the given extra text and id.
    object *box(const char *args = "", const char *id = nullptr);
    // A box of any text in any patcher of the fixture.
    object *box_in(jpatcher *p, const char *text, const char *id);
    static object *owner(object *box) { return jbox_get_object(box); }
    static object *param(object *box) { return object_parameter_getparameter(owner(box)); }
    object *hub() { return parameter_get_hub_for_patcher(reinterpret_cast<object *>(patcher_), 0); }
    void gather_and_swap()
    {
        object_method(hub(), S("gather"), reinterpret_cast<void *>(0));
        object_method(hub(), S("swap"));
    }
    void rename(object *b, const char *name) { object_attr_setsym(owner(b), S("_parameter_longname"), S(name)); }
    // Makes the box's parameter one of the number types (a new parameter is a Blob,
    // "Stored Only"), visible as given, with values applied at once (no speed limit).
    static void make_number(object *b, long type, long visibility = 0)
    {
        object_attr_setlong(param(b), S("parameter_type"), type);
        object_attr_setlong(param(b), S("parameter_invisible"), visibility);
        object_attr_setfloat(param(b), S("parameter_speedlim"), 0);
    }
    // Names the box's parameter "level", a Float of 0 to 100, and gathers it.
    void make_level(object *b)
    {
        rename(b, "level");
        make_number(b, PARAM_TYPE_FLOAT);
        object_attr_setfloat(param(b), S("parameter_mmax"), 100.0);
        gather_and_swap();
    }
    static std::string longname(object *b)
    {
        return object_attr_getsym(param(b), S("parameter_longname"))->name;
    }

    jpatcher *patcher_ = nullptr;
    int next_id_ = 1;
};

}  // namespace paramtest
