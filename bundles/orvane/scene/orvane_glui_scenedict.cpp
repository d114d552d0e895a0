// The description of a scene as a dictionary: its cameras, lights, materials, passes and
// drawables by name with their class and transform (or attribute values), and the
// description of each node's sub-scene under the node's name.
#include "orvane_glui_internal.h"
#include "platform/tazzle/tazzle_anim_node.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace scenegraph_ui {

namespace {

using scenegraph_internal::ObjectList;
using scenegraph_internal::record_of;

// With no flag set an entry holds the transform alone. all_attrs adds the readable attributes
// after it, while modified_attrs leaves the transform out and wins when both are set, since it
// alone decides whether unchanged attributes are skipped.
struct Options {
    bool internal = false, modified_attrs = false, all_attrs = false;
};

// The sections, and the class that belongs to each typed one.
enum class Section { cameras, lights, materials, passes, objects };

// Filled by position in dict_names(), so a symbol added or moved here needs the same change in the
// initializer there; all members have one type and the compiler would not notice a shift.
struct DictNames {
    symbol *name, *classname, *cameras, *lights, *materials, *passes, *objects, *nodes, *camera_class,
        *light_class, *material_class, *pass_class, *internal, *modified_attrs, *all_attrs, *position, *quat,
        *rotatexyz, *scale, *anim, *worldtransform;
};

// Built on the first call and kept. Symbols are interned, so the callers compare classes and
// options by pointer.
const DictNames &dict_names()
{
    static const DictNames n = {
        gensym("name"),           gensym("classname"),      gensym("cameras"),         gensym("lights"),
        gensym("materials"),      gensym("passes"),         gensym("objects"),         gensym("nodes"),
        gensym("tzl_gl_camera"),  gensym("tzl_gl_light"),   gensym("tzl_gl_material"), gensym("tzl_gl_pass"),
        gensym("internal"),       gensym("modified_attrs"), gensym("all_attrs"),       gensym("position"),
        gensym("quat"),           gensym("rotatexyz"),      gensym("scale"),           gensym("anim"),
        gensym("worldtransform"),
    };
    return n;
}

// Whether an object of this class is described in the section: the four typed classes
// only in their own, nodes never (they have a section of their own).
bool belongs(symbol *cls, Section section)
{
    const DictNames &n = dict_names();
    // A typed class is decided by its first match: a tzl_gl_light is true for Section::lights and
    // false for Section::objects, even when it stands in a draw list. A class outside the table
    // passes for whichever section is asked.
    const std::pair<symbol *, Section> typed[] = {{n.camera_class, Section::cameras},
                                                  {n.light_class, Section::lights},
                                                  {n.material_class, Section::materials},
                                                  {n.pass_class, Section::passes}};
    if (cls == names().node_class) return false;
    for (auto [c, s] : typed)
        if (cls == c) return s == section;
    return true;
}

// count must not exceed the 16 atoms of the buffer; the callers pass 3, 4 or 16, the last for a
// whole matrix.
void append_floats(dictionary *d, symbol *key, long count, const float *v)
{
    atom a[16];
    for (long i = 0; i < count; ++i) atom_setfloat(&a[i], v[i]);
    dictionary_appendatoms(d, key, count, a);
}

void transform_entries(dictionary *e, void *o)
{
    const DictNames &n = dict_names();
    const std::pair<symbol *, long> fields[] = {{n.position, 3}, {n.quat, 4}, {n.rotatexyz, 3}, {n.scale, 3}};
    for (auto [key, count] : fields) {
        // Classes differ in which transform attributes they have; an absent one gets no key rather
        // than zeros.
        if (!tzl_object_attr_get(o, key)) continue;
        // Sized for the longest field, the four values of quat.
        float v[4] = {};
        tzl_attr_getfloat_array(o, key, count, v);
        append_floats(e, key, count, v);
    }
    // anim holds a name, not a pointer. The matrix is added only when that name is registered to
    // an object that the cast accepts as an animation node.
    symbol *anim = tzl_attr_getsym(o, n.anim);
    if (is_empty(anim)) return;
    if (t_tzl_anim_node *node = tzl_anim_node_cast(tzl_object_findregistered(anim)))
        append_floats(e, n.worldtransform, 16, node->worldtransform);
}

// Every attribute users may read (with a box and only the changed ones: those the box
// says changed since it was last saved), as atoms under its name.
void attribute_entries(dictionary *e, void *o, void *box, bool only_changed)
{
    long count = 0;
    symbol **attrs = nullptr;
    if (tzl_object_attr_getnames(o, &count, &attrs) || !attrs) return;
    constexpr long kMaxValues = 256;
    atom values[kMaxValues];
    for (long i = 0; i < count; ++i) {
        if (!tzl_attr_usercanget(o, attrs[i])) continue;
        // Without a box there is nothing to ask about changes, so an object made inside another
        // one gets all its readable attributes even under modified_attrs.
        if (only_changed && box && !object_attr_getdirty(box, attrs[i])) continue;
        const long n = tzl_attr_getatoms(o, attrs[i], kMaxValues, values);
        // An attribute that yields no atoms, or an error below zero, is left out instead of being
        // written empty.
        if (n > 0) dictionary_appendatoms(e, attrs[i], n, values);
    }
    // The name array was allocated for this call and is released here; the symbols in it are not.
    sysmem_freeptr(attrs);
}

// The entry of o, or none when o is not described in the section.
dictionary *entry(void *o, Section section, const Options &opt, symbol **key)
{
    symbol *own = tzl_object_classname(o);
    if (!belongs(own, section)) return nullptr;
    t_ob3d *r = record_of(o);
    // Objects made inside other objects have no box; they are internal.
    if (!opt.internal && (!r || !r->box)) return nullptr;
    *key = tzl_attr_getsym(o, dict_names().name);
    // The name becomes the key in the section, so an unnamed object cannot be listed. The test
    // stands before the dictionary is made, so nothing has to be released on this way out.
    if (is_empty(*key)) return nullptr;
    dictionary *e = dictionary_new();
    if (!e) return nullptr;
    // r->box can be read here because without the internal option an object lacking a box was
    // already turned away above. Only drawables carry a class name, as the other sections imply
    // theirs.
    if (section == Section::objects)
        dictionary_appendsym(e, dict_names().classname, opt.internal ? own : object_classname(r->box));
    if (!opt.modified_attrs) transform_entries(e, o);
    if (opt.modified_attrs || opt.all_attrs)
        attribute_entries(e, o, r ? r->box : nullptr, opt.modified_attrs);
    return e;
}

// Gathers the lists into one dictionary under key. Empty lists leave no key at all, but a list
// whose objects are all turned away by entry() still leaves an empty section.
void section_into(dictionary *d, symbol *key, Section section, const Options &opt,
                  std::initializer_list<ObjectList *> lists)
{
    bool any = false;
    for (ObjectList *l : lists) any = any || !l->empty();
    if (!any) return;
    dictionary *sec = dictionary_new();
    if (!sec) return;
    for (ObjectList *l : lists)
        l->walk([&](void *o) {
            symbol *name = nullptr;
            if (dictionary *e = entry(o, section, opt, &name))
                dictionary_appenddictionary(sec, name, (object *)e);
        });
    dictionary_appenddictionary(d, key, (object *)sec);
}

// Writes the sections of s into d and calls itself for each named node, so a node "arm" holding a
// light ends up as nodes, arm, lights. It follows the same rules as walk_locked but needs a
// dictionary per level, which that walk does not pass down.
void describe(dictionary *d, t_tzl_gl_scenegraph *s, const Options &opt, const Visit *up)
{
    if (!may_enter(s, up)) return;
    const Visit here{s, up};
    const DictNames &n = dict_names();
    scenegraph_internal::ClientLists &cl = *s->clients;
    // Held until the whole sub-tree is described, so the lists cannot change under the walks by
    // anyone who takes the same mutex.
    std::lock_guard<std::recursive_mutex> lock(cl.mutex);
    section_into(d, n.cameras, Section::cameras, opt, {s->cameras});
    section_into(d, n.lights, Section::lights, opt, {s->lights});
    section_into(d, n.materials, Section::materials, opt, {s->materials});
    section_into(d, n.passes, Section::passes, opt, {s->passes});
    section_into(d, n.objects, Section::objects, opt, {&cl.draw, &cl.capture});
    if (cl.nodes.empty()) return;
    dictionary *nodes = dictionary_new();
    if (!nodes) return;
    cl.nodes.walk([&](void *node) {
        symbol *name = tzl_attr_getsym(node, n.name);
        // A node without a name has no key and no scene graph to find, so its sub-scene is left
        // out too.
        if (is_empty(name)) return;
        dictionary *e = dictionary_new();
        if (!e) return;
        if (!opt.modified_attrs) transform_entries(e, node);
        // The node's transform and the sections of its sub-scene share the dictionary e. When
        // may_enter refuses the sub-scene, e keeps just what it has and is still listed.
        describe(e, node_scenegraph(node), opt, &here);
        dictionary_appenddictionary(nodes, name, (object *)e);
    });
    dictionary_appenddictionary(d, n.nodes, (object *)nodes);
}

}  // namespace

}  // namespace scenegraph_ui

using namespace scenegraph_ui;

extern "C" void *tzl_gl_scenegraph_getscenedict(void *scenegraph, long argc, atom *argv)
{
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    if (!s || !s->clients) return nullptr;
    Options opt;
    const DictNames &n = dict_names();
    // Options are plain symbols in any order; repeats change nothing, unknown ones are ignored,
    // and a null argv means no options.
    for (long i = 0; argv && i < argc; ++i) {
        symbol *o = atom_getsym(argv + i);
        opt.internal = opt.internal || o == n.internal;
        opt.modified_attrs = opt.modified_attrs || o == n.modified_attrs;
        opt.all_attrs = opt.all_attrs || o == n.all_attrs;
    }
    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    // Only the top level carries the context name; sub-scenes are known by the key they stand
    // under.
    dictionary_appendsym(d, n.name, s->context_name);
    describe(d, s, opt, nullptr);
    return d;
}
