// The multi-pass effect "tzl_gl_pass": its effect list read from the pass folders, its
// chain of steps built from a pass element, the steps' shader parameters as attributes
// of the pass, and the run over a node's capture.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/entry/tzl_glutil.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "bundles/orvane/scene/orvane_glnode_scene.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "bundles/orvane/shader/tzl_glxml.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "tzl_gldynamicparam.h"
#include "tzl_glpass.h"
#include "tzl_glpix.h"
#include "tzl_glslab.h"

using tzl_xml::attrAtoms;
using tzl_xml::attrText;
using tzl_xml::Element;
using tzl_xml::elements;
using tzl_xml::hasAttr;

namespace {

// The most inputs of one step.
constexpr size_t kMaxInputs = 32;
// The longest effect name taken from a file name.
constexpr size_t kMaxEffectName = 255;

struct Names {
    symbol *empty = gensym("");
    symbol *color = gensym("COLOR"), *normals = gensym("NORMALS"), *velocity = gensym("VELOCITY");
    symbol *previous = gensym("PREVIOUS"), *history = gensym("HISTORY"), *depth = gensym("DEPTH");
    symbol *hi = gensym("hi"), *med = gensym("med"), *lo = gensym("lo");
    symbol *float32 = gensym("float32"), *float16 = gensym("float16"), *char_ = gensym("char");
    symbol *auto_ = gensym("auto");
    symbol *type = gensym("type"), *drawto = gensym("drawto"), *name = gensym("name"), *file = gensym("file");
    symbol *yaz = gensym("yaz"), *out_name = gensym("out_name"), *dim = gensym("dim");
    symbol *dimscale = gensym("dimscale"), *adapt = gensym("adapt"), *rect = gensym("rect");
    symbol *colormode = gensym("colormode"), *get_shader = gensym("get_shader");
    symbol *getparamlist = gensym("getparamlist"), *getparamval = gensym("getparamval");
    symbol *gettarget = gensym("gettarget"), *enablemrt = gensym("enablemrt"), *draw = gensym("draw");
    symbol *tzl_gl_texture = gensym("tzl_gl_texture"), *automatic = gensym("automatic");
    symbol *texture = gensym("texture"), *shader = gensym("shader"), *layer = gensym("layer");
    symbol *transform_reset = gensym("transform_reset"), *capture = gensym("capture");
    symbol *drawpass = gensym("drawpass"), *fxname = gensym("fxname"), *blur_width = gensym("blur_width");
    symbol *dynamicattr = gensym("dynamicattr"), *enable = gensym("enable");
    symbol *shader_class = gensym("tzl_gl_shader"), *videoplane_class = gensym("tzl_gl_videoplane");
    symbol *attr_modified = gensym("attr_modified");
};

// Built at the first call, so the symbols are made once the runtime is up rather than during
// static initialisation.
Names &names()
{
    static Names n;
    return n;
}

using tzl_gl::as_method;

bool empty(symbol *s)
{
    return !s || !*s->name;
}

symbol *or_empty(symbol *s)
{
    return s ? s : names().empty;
}

// ---- the records ----

struct Subpass {
    void *object = nullptr;
    std::vector<symbol *> inputs;
    bool depth = false;
};

// One parameter attribute of the pass. The owner is borrowed from the chain, so a record must not
// outlive the step it names; rebuild orders its work around this.
struct ParamRecord {
    void *owner;
    symbol *name;
    symbol *alias;
};

// One attribute that drives the same parameter in several steps. The objects are borrowed from the
// chain and collected anew by update_params; with none, the bind has no attribute.
struct Bind {
    symbol *param;
    symbol *name;
    std::vector<void *> objects;
    std::vector<atom> defaults;
};

struct PassState {
    std::vector<Subpass> chain;
    std::map<symbol *, ParamRecord> params;  // alias -> record
    std::map<symbol *, Bind> binds;          // attribute name -> bind
    std::map<symbol *, symbol *> out_aliases;
};

}  // namespace

// The memory comes from tzl_object_alloc, not from a C++ constructor, so the containers sit behind
// a pointer that tzl_gl_pass_new and tzl_gl_pass_free make and delete by hand.
struct _tzl_gl_pass {
    object ob;
    t_ob3d *ob3d;
    PassState *state;  // owned
    symbol *fxname;
    symbol *quality;
    symbol *file;
    short folder;
    // Together with file and folder this tells load_file whether the description has changed since
    // it was read.
    uint32_t date;
    symbol *child;
    // The name answered as out_name while the pass is disabled or has no steps: the image it was
    // given, handed on untouched.
    symbol *passthru;
    // Set when the chain or the destination changes, so that the next tzl_gl_pass_update asks the
    // owner again for the render targets the steps read.
    long needs_update;
    symbol *depth_drawto;
    void *depth_plane;  // owned
    // Set while building when a step takes HISTORY as input. The slab itself is made at the first
    // run that needs it.
    long history_on;
    void *history_slab;  // owned
    // Set by the first run and reset by "cleardrawflag"; in between, further runs return at once.
    long drawn;
    long layer_guard;
};

namespace {

t_tzl_class *g_class = nullptr;

// ---- the effect list, shared by every pass ----

struct Effect {
    Element *element;
    std::string path;
    short folder;
    std::string file;
};

struct Effects {
    std::vector<symbol *> names;  // grows past any number of effects
    std::map<symbol *, Effect> by_name;
    std::vector<t_xmltree_document *> documents;
    long passes = 0;
};

Effects &effects()
{
    static Effects e;
    return e;
}

// The elements in by_name point into the documents, so the map is emptied before the documents are
// freed. Loaded passes are not disturbed, since rebuild keeps no element.
void clear_effects()
{
    Effects &e = effects();
    e.names.clear();
    e.by_name.clear();
    for (t_xmltree_document *d : e.documents) object_free(d);
    e.documents.clear();
}

symbol *effect_name_of(Element *pass, const char *file)
{
    if (symbol *n = attrText(pass, "name")) return n;
    if (symbol *n = attrText(pass, "fxname")) return n;
    std::string stem = file;
    // Cuts at the last dot, so "soft.glow.xml" gives "soft.glow"; a name whose only dot comes
    // first, such as ".glow", stays whole.
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    if (stem.size() > kMaxEffectName) stem.resize(kMaxEffectName);
    return gensym(stem.c_str());
}

// A path that cannot be formed comes back as an empty string, which looks_like_xml turns down, so
// scan_folder passes the file over.
std::string full_path(short folder, const char *file)
{
    char out[MAX_PATH_CHARS];
    return path_toabsolutesystempath(folder, file, out) ? std::string() : std::string(out);
}

// Whether the file begins, after white space, with markup: other files beside the
// descriptions (notes, pictures) are passed over without the XML reader's complaints.
bool looks_like_xml(const std::string &path)
{
    FILE *f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f) return false;
    int c = 0;
    // At most 4096 characters are read. fgetc gives an unsigned char value or EOF, so isspace gets
    // a valid argument; an empty file leaves c at EOF and is turned down.
    for (int read = 0; read < 4096 && (c = std::fgetc(f)) != EOF && std::isspace(c); ++read) {
    }
    std::fclose(f);
    return c == '<';
}

void scan_folder(short folder)
{
    Effects &e = effects();
    void *walk = path_openfolder(folder);
    if (!walk) return;
    char file[MAX_FILENAME_CHARS];
    long type = 0;
    while (path_foldernextfile(walk, &type, file, 0)) {
        if (type == FILETYPE_FOLDER || type == RUV_FOURCC('i', 'L', 'a', 'X')) continue;
        const std::string path = full_path(folder, file);
        if (!looks_like_xml(path)) continue;
        t_xmltree_document *doc = nullptr;
        // A failed read can still leave a document behind, so it is freed before going on.
        if (xmltree_document_readfile(file, folder, &doc) || !doc) {
            if (doc) object_free(doc);
            continue;
        }
        const std::vector<Element *> passes = elements(doc, "pass");
        if (passes.empty()) {
            object_free(doc);
            continue;
        }
        for (Element *p : passes) {
            symbol *name = effect_name_of(p, file);
            e.names.push_back(name);
            // An effect met later under the same name replaces the earlier one here, so the order
            // in which build_typelist scans the folders decides which is used.
            e.by_name[name] = {p, path, folder, file};
        }
        // Kept, not freed, because the effects just recorded point into it.
        e.documents.push_back(doc);
    }
    path_closefolder(walk);
}

// The subfolder of a folder, or 0.
short subfolder(short folder, const char *name)
{
    short out = 0;
    // Folder 0 gives 0, so a failed lookup can be passed straight on, and path_getpath runs only
    // for a name that is a folder.
    return folder && path_namesfolder(folder, name, 1) && !path_getpath(folder, name, &out) ? out : 0;
}

bool is_runtime()
{
    object *app = static_cast<object *>(gensym("ruv")->thing);
    return app && !object_isnogood(app) && object_attr_getlong(app, gensym("isruntime"));
}

// Reads the effects of the pass folders. Without a pass folder on the search path the
// list stays empty, said on the console when `report` (a pass being made) and quietly at
// the class's registration, which every start of GL runs.
long build_typelist(bool report)
{
    // The old list goes first, whatever follows, so a failed search leaves an empty list rather
    // than an outdated one.
    clear_effects();
    short passes = 0, tzl_passes = 0;
    // nameinpath gives 0 when it finds the name, hence the negation.
    const bool has_passes = !nameinpath("passes", &passes);
    const bool has_tzl_passes = !nameinpath("tzl-passes", &tzl_passes);
    if (!has_passes && !has_tzl_passes) {
        if (report) object_error(nullptr, "error locating tazzle-passes folder");
        return TZL_ERR_GENERIC;
    }
    short misc = 0;
    // In a runtime with a "misc" folder the effects come from its "passes", or else its
    // "tzl-passes", instead of the folder on the search path. A runtime without "misc" takes the
    // usual branch.
    if (is_runtime() && !path_sysnameinpath("misc", &misc)) {
        if (short f = subfolder(misc, "passes"))
            scan_folder(f);
        else if (short g = subfolder(misc, "tzl-passes"))
            scan_folder(g);
    } else {
        scan_folder(has_passes ? passes : tzl_passes);
    }
    // Packages are scanned last, each at media/tazzle/passes, so their effects come after the main
    // ones and win where names are equal.
    if (linklist *media = packages_createsubpathlist("media", 1)) {
        for (long i = 0, n = linklist_getsize(media); i < n; ++i) {
            const short folder = (short)(intptr_t)linklist_getindex(media, i);
            if (short tazzle = subfolder(folder, "tazzle"))
                if (short f = subfolder(tazzle, "passes")) scan_folder(f);
        }
        object_free(media);
    }
    return 0;
}

// ---- helpers on objects ----

symbol *texture_type_of(symbol *quality)
{
    // Any other quality, including one that was never set to a known word, falls through to
    // "auto".
    const Names &n = names();
    if (quality == n.hi) return n.float32;
    if (quality == n.med) return n.float16;
    if (quality == n.lo) return n.char_;
    return n.auto_;
}

symbol *dest_of(t_tzl_gl_pass *x)
{
    return x->ob3d && x->ob3d->drawto_count > 0 ? or_empty(x->ob3d->drawto[0]) : names().empty;
}

void set_atoms(void *obj, symbol *attr, const std::vector<atom> &atoms)
{
    // An element without the attribute gives no atoms, and then the object keeps the value it has.
    if (obj && !atoms.empty())
        tzl_object_method_typed(obj, attr, (long)atoms.size(), const_cast<atom *>(atoms.data()), nullptr);
}

void *shader_of(void *obj)
{
    return tzl_gl_dynamic_param_shader_of(obj);
}

symbol *first_out_name(void *obj)
{
    return obj ? or_empty(tzl_attr_getsym(obj, names().out_name)) : names().empty;
}

symbol *registered_name(void *obj)
{
    return obj ? or_empty(tzl_object_findregisteredname(obj)) : names().empty;
}

// A name of its own for a step, so that its output can be found again.
void give_name(void *obj)
{
    if (obj && empty(tzl_attr_getsym(obj, names().name))) tzl_attr_setsym(obj, names().name, symbol_unique());
}

void free_chain(std::vector<Subpass> &chain)
{
    for (Subpass &s : chain)
        if (s.object) tzl_object_free(s.object);
    chain.clear();
}

// ---- parameter attributes ----

symbol *attr_name(void *attr)
{
    return attr ? static_cast<symbol *>(object_method(attr, gensym("getname"))) : nullptr;
}

void add_bind_attr(t_tzl_gl_pass *x, const Bind &b, long count)
{
    // blur_width is one number for the user however many values the parameter takes: its setter
    // spreads it over the steps. The other binds get an array attribute when they have more than
    // one value.
    const bool blur = b.name == names().blur_width;
    const method get = as_method(tzl_gl_pass_bindparam_getattr);
    const method set =
        blur ? as_method(tzl_gl_pass_bindparam_setblur_width) : as_method(tzl_gl_pass_bindparam_setattr);
    const long flags = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    object *attr = !blur && count != 1 ? attr_offset_array_new(b.name->name, names().float32,
                                                               std::max(count, 1L), flags, get, set, 0, 0)
                                       : attr_offset_new(b.name->name, names().float32, flags, get, set, 0);
    if (!attr) return;
    if (tzl_object_addattr(x, attr)) {
        object_free(attr);
        return;
    }
    object_attr_addattr_parse(x, b.name->name, names().dynamicattr->name, gensym("long"), 0, "1");
}

// Builds the alias table and the attributes for a new chain while the old chain still exists.
// Attributes whose alias survives are adjusted in place, new ones are added and vanished ones
// deleted, so a reload of a similar effect does not remake everything.
void update_params(t_tzl_gl_pass *x, const std::vector<Subpass> &chain)
{
    PassState &st = *x->state;
    std::map<symbol *, ParamRecord> fresh;
    std::map<symbol *, long> repeats;
    // The binds still point at steps of the chain being replaced, or at none; they are refilled
    // below from the new one.
    for (auto &[name, bind] : st.binds) bind.objects.clear();
    for (const Subpass &s : chain) {
        auto *shader = static_cast<tzl_gl_shader *>(shader_of(s.object));
        auto *list =
            static_cast<atomarray *>(tzl_gl_dynamic_param_ask(shader, names().getparamlist, nullptr));
        if (!list) continue;
        long n = 0;
        atom *av = nullptr;
        atomarray_getatoms(list, &n, &av);
        for (long i = 0; i < n; ++i) {
            symbol *name = atom_getsym(av + i);
            // Parameters whose names begin with "tex", such as "tex0", get no attribute.
            if (empty(name) || std::strncmp(name->name, "tex", 3) == 0) continue;
            tzl_gl_shader_param *p = tzl_gl_shader_getshaderparam(shader, name);
            // A parameter with a state set on it is left out too, so no attribute is offered for
            // it.
            if (p && !empty(p->state)) continue;
            bool bound = false;
            // There is no early exit: two binds on one parameter both receive the step. A bound
            // parameter then gets no attribute under its own name.
            for (auto &[bname, bind] : st.binds)
                if (bind.param == name) {
                    bind.objects.push_back(s.object);
                    bound = true;
                }
            if (bound) continue;
            symbol *alias = name;
            // The first step with "amount" keeps that name, the second gets "amount_1" and the
            // third "amount_2". The count goes by the parameter's name, not by the alias.
            if (long &seen = repeats[name]; seen++ > 0) {
                char text[512];
                std::snprintf(text, sizeof text, "%s_%ld", name->name, seen - 1);
                alias = gensym(text);
            }
            // A made-up alias can meet a real name: if a shader has a parameter called "amount_1"
            // and that alias is taken, the earlier record stays and this one is reported and
            // dropped.
            if (fresh.count(alias)) {
                tzl_gl_object_error(x, "error aliasing param: %s", alias->name);
                continue;
            }
            fresh[alias] = {s.object, name, alias};
        }
        object_free(list);
    }
    // The aliases read through the new table from here on (the attribute operations ask
    // the pass for each alias's parameter name and step).
    std::map<symbol *, ParamRecord> old = std::move(st.params);
    st.params = std::move(fresh);
    for (auto it = st.params.begin(); it != st.params.end();) {
        ParamRecord &r = it->second;
        void *shader = shader_of(r.owner);
        tzl_gl_shader_param *p =
            shader ? tzl_gl_shader_getshaderparam(static_cast<tzl_gl_shader *>(shader), r.name) : nullptr;
        // A parameter that is unknown to the shader or answers no value cannot be given a size, so
        // it is reported and its record removed.
        const long count = p ? tzl_gl_dynamic_param_value_count(shader, r.name) : 0;
        if (!p || count < 1) {
            tzl_gl_object_error(x, "error creating parameter %s", r.alias->name);
            it = st.params.erase(it);
            continue;
        }
        // tzl_gl_dynamic_param_update_param relies on an existing attribute, so both the old
        // record and the attribute itself are checked before it is called.
        if (old.count(r.alias) && object_attr_get_own(x, r.alias))
            tzl_gl_dynamic_param_update_param(x, r.owner, r.alias, p);
        else
            tzl_gl_dynamic_param_addattr(x, r.alias, count, p);
        ++it;
    }
    for (auto &[alias, gone] : old)
        if (!st.params.count(alias)) tzl_gl_dynamic_param_deleteattr(x, alias);
    for (auto &[bname, bind] : st.binds) {
        // Bind attributes are always made anew, since their size can change with the defaults or
        // the steps. A bind that met no step is left without one.
        tzl_gl_dynamic_param_deleteattr(x, bind.name);
        if (bind.objects.empty()) continue;
        // The size comes from the number of default values; without defaults the first bound step
        // is asked for the size of its current value.
        long count = (long)bind.defaults.size();
        if (count == 0) count = tzl_gl_dynamic_param_value_count(shader_of(bind.objects.front()), bind.param);
        add_bind_attr(x, bind, count);
    }
}

// The result points into the map and holds until the binds are read again. A bind without steps
// answers null, so callers can use objects.front() unchecked.
const Bind *bind_of(t_tzl_gl_pass *x, void *attr)
{
    auto it = x->state->binds.find(attr_name(attr));
    return it == x->state->binds.end() || it->second.objects.empty() ? nullptr : &it->second;
}

void set_param(void *obj, symbol *name, long ac, atom *av)
{
    if (auto *shader = static_cast<tzl_gl_shader *>(shader_of(obj)))
        tzl_gl_shader_do_setparam(shader, name, ac, av);
}

}  // namespace

extern "C" long tzl_gl_pass_bindparam_getattr(t_tzl_gl_pass *x, void *attr, long *ac, atom **av)
{
    // One value has to stand for all bound steps, so the first step answers.
    const Bind *b = bind_of(x, attr);
    return b ? tzl_gl_dynamic_param_answer_value(shader_of(b->objects.front()), b->param, ac, av) : 0;
}

extern "C" long tzl_gl_pass_bindparam_setattr(t_tzl_gl_pass *x, void *attr, long ac, atom *av)
{
    const Bind *b = bind_of(x, attr);
    if (!b) return 0;
    // Writes the same value to each bound step, then announces the change once under the bind's
    // name.
    for (void *obj : b->objects) set_param(obj, b->param, ac, av);
    tzl_object_notify(x, b->name, nullptr);
    return 0;
}

extern "C" long tzl_gl_pass_bindparam_setblur_width(t_tzl_gl_pass *x, void *attr, long ac, atom *av)
{
    const Bind *b = bind_of(x, attr);
    if (!b || ac < 1 || !av) return 0;
    const float w = (float)atom_getfloat(av);
    // Offsets for up to four blur steps: horizontal, vertical, then both again at twice the width.
    // With w = 3 the steps receive (3, 0), (0, 3), (6, 0) and (0, 6); a fifth or later step
    // receives (3, 3).
    const float steps[4][2] = {{w, 0}, {0, w}, {2 * w, 0}, {0, 2 * w}};
    for (size_t i = 0; i < b->objects.size(); ++i) {
        atom v[2];
        atom_setfloat(v, i < 4 ? steps[i][0] : w);
        atom_setfloat(v + 1, i < 4 ? steps[i][1] : w);
        set_param(b->objects[i], b->param, 2, v);
    }
    tzl_object_notify(x, b->name, nullptr);
    return 0;
}

namespace {

// ---- building the chain ----

void read_binds(t_tzl_gl_pass *x, Element *pass)
{
    PassState &st = *x->state;
    std::map<symbol *, Bind> fresh;
    for (Element *el : elements(pass, "bind")) {
        symbol *name = attrText(el, "name");
        symbol *param = attrText(el, "param");
        if (!name || !param) continue;
        std::vector<atom> defaults;
        for (const atom &a : attrAtoms(el, "default"))
            if (atom_gettype(&a) == atomtype_long || atom_gettype(&a) == atomtype_float)
                defaults.push_back(a);
        fresh[name] = {param, name, {}, defaults};
    }
    // Names that the new effect does not bind lose their attributes here, while the old table
    // still lists them.
    for (auto &[name, old] : st.binds)
        if (!fresh.count(name)) tzl_gl_dynamic_param_deleteattr(x, name);
    st.binds = std::move(fresh);
}

// An object of the class on the destination, made the way its constructor takes its
// arguments; null when the class is not there.
void *new_on(symbol *classname, symbol *dest)
{
    t_tzl_class *c = tzl_class_findbyname(classname);
    if (!c) return nullptr;
    // A class that takes atoms expects a count and an array, the others the destination symbol
    // itself; passing one form to the other would misread the arguments.
    if (tzl_class_argtype(c) == TZL_NEW_ATOMS) {
        atom a;
        atom_setsym(&a, dest);
        return tzl_object_new(classname, 1L, &a);
    }
    return tzl_object_new(classname, dest);
}

// Made when the first depth step is built, then kept across reloads and shared by all depth steps
// of the pass. rebuild turns its automatic drawing off, and a depth step turns it on again.
void *depth_plane(t_tzl_gl_pass *x)
{
    if (!x->depth_plane) {
        x->depth_plane = new_on(names().videoplane_class, dest_of(x));
        if (x->depth_plane) {
            tzl_attr_setlong(x->depth_plane, names().layer, -999);
            tzl_attr_setlong(x->depth_plane, names().transform_reset, 2);
        }
    }
    return x->depth_plane;
}

void apply_step_attributes(t_tzl_gl_pass *x, void *obj, Element *el)
{
    const Names &n = names();
    // Surplus numbers are cut off, so dim="512 512 4" sets only 512 and 512.
    const auto limited = [el](const char *name, size_t max) {
        std::vector<atom> v = attrAtoms(el, name);
        if (v.size() > max) v.resize(max);
        return v;
    };
    set_atoms(obj, n.dim, limited("dim", 2));
    set_atoms(obj, n.dimscale, limited("dimscale", 2));
    if (hasAttr(el, "adapt"))
        tzl_attr_setlong(obj, n.adapt, (long)xmltree_element_getattribute_long(el, n.adapt));
    // Applied after step_from_element has set the type for the pass's quality, so a type given in
    // the element overrides it.
    if (symbol *type = attrText(el, "type")) tzl_attr_setsym(obj, n.type, type);
    set_atoms(obj, n.rect, limited("rect", 4));
    if (symbol *mode = attrText(el, "colormode")) tzl_attr_setsym(obj, n.colormode, mode);
    if (symbol *alias = attrText(el, "out_name")) {
        char text[1024];
        // The registered name makes the output name distinct for this step: "glow" on a step
        // called "u12" becomes "glow_u12", so two passes running one effect do not share an
        // output. The step must have its name by now, which is why give_name runs first.
        std::snprintf(text, sizeof text, "%s_%s", alias->name, registered_name(obj)->name);
        symbol *unique = gensym(text);
        tzl_attr_setsym(obj, n.out_name, unique);
        x->state->out_aliases[alias] = unique;
    }
}

// Fills the step from its element and answers false only when no object was made, so a refused
// step leaves nothing to free.
bool step_from_element(t_tzl_gl_pass *x, Element *el, Subpass &step)
{
    const Names &n = names();
    symbol *dest = dest_of(x);
    symbol *file = attrText(el, "file");
    if (attrText(el, "output") == n.depth) {
        // A depth step is a bare shader: it draws nothing itself but is put on the shared plane,
        // whose inputs run_step sets.
        step.depth = true;
        step.object = new_on(n.shader_class, dest);
        if (!step.object) return false;
        if (file) tzl_attr_setsym(step.object, n.file, file);
        if (void *plane = depth_plane(x)) {
            tzl_attr_setlong(plane, n.automatic, 1);
            tzl_attr_setsym(plane, n.shader, registered_name(step.object));
        }
    } else {
        symbol *yaz = attrText(el, "yaz");
        // A pix is made only when there is a yaz and no file; with both given, the file wins and a
        // slab is made.
        step.object = !file && yaz ? static_cast<void *>(tzl_gl_pix_new(dest)) : tzl_gl_slab_new(dest);
        if (!step.object) return false;
        give_name(step.object);
        if (!file && yaz)
            tzl_attr_setsym(step.object, n.yaz, yaz);
        else if (file)
            tzl_attr_setsym(step.object, n.file, file);
        tzl_attr_setsym(step.object, n.type, texture_type_of(x->quality));
        apply_step_attributes(x, step.object, el);
    }
    for (Element *input : elements(el, "input")) {
        if (step.inputs.size() >= kMaxInputs) break;
        symbol *source = attrText(input, "source");
        if (!source) source = attrText(input, "name");
        if (!source) continue;
        step.inputs.push_back(source);
        if (source == n.history) x->history_on = 1;
    }
    return true;
}

// Swaps in a new chain. The old steps are freed only after update_params has replaced the records
// and bind lists that point at them; until then the pass can still be asked for a parameter's
// step.
void rebuild(t_tzl_gl_pass *x, Element *pass)
{
    PassState &st = *x->state;
    // The new effect may have no depth step, and the plane would otherwise go on drawing the old
    // one.
    if (x->depth_plane) tzl_attr_setlong(x->depth_plane, names().automatic, 0);
    if (x->history_slab) tzl_object_free(x->history_slab);
    // Dropped before the steps are read, because step_from_element raises history_on when it meets
    // a HISTORY input.
    x->history_slab = nullptr;
    x->history_on = 0;
    read_binds(x, pass);
    st.out_aliases.clear();
    std::vector<Subpass> chain;
    for (Element *el : elements(pass, "subpass")) {
        Subpass step;
        if (step_from_element(x, el, step)) chain.push_back(std::move(step));
    }
    update_params(x, chain);
    free_chain(st.chain);
    st.chain = std::move(chain);
    for (auto &[name, bind] : st.binds) {
        // Defaults go through the attribute, so they reach each bound step by way of its setter,
        // blur_width included. This needs the attributes that update_params has just made.
        if (bind.defaults.empty() || !object_attr_get_own(x, name)) continue;
        object_attr_setvalueof(x, name, (long)bind.defaults.size(), bind.defaults.data());
    }
    // Done once the whole chain exists, so that an input can name the out_name of a later step as
    // well as an earlier one.
    if (!st.out_aliases.empty())
        for (Subpass &s : st.chain)
            for (symbol *&in : s.inputs)
                if (auto it = st.out_aliases.find(in); it != st.out_aliases.end()) in = it->second;
    x->needs_update = 1;
}

// ---- loading ----

bool refused(const char *name)
{
    return std::strchr(name, '/') || std::strstr(name, "..");
}

// Reads a description from a file, asking with a dialog when no argument is given. The fields of
// the pass change only after the document is read and holds a pass element, so a failed load
// leaves the present effect running.
long load_file(t_tzl_gl_pass *x, long argc, atom *argv)
{
    char name[MAX_PATH_CHARS] = "";
    short folder = 0;
    long type = 0;
    if (argc < 1 || !argv) {
        if (open_dialog(name, &folder, &type, nullptr, 0)) return TZL_ERR_GENERIC;
    } else if (atom_gettype(argv) == atomtype_sym && !empty(atom_getsym(argv))) {
        const char *given = atom_getsym(argv)->name;
        // The length is checked before copying, so the name is never cut. The comma operator makes
        // the copy first, because locatefile_extended works on name itself.
        if (std::strlen(given) >= sizeof name || refused(given) ||
            (std::snprintf(name, sizeof name, "%s", given),
             locatefile_extended(name, &folder, &type, nullptr, 0))) {
            tzl_gl_object_error(x, "tzl.gl.pass: can't find file %s", given);
            return TZL_ERR_GENERIC;
        }
    }
    // Only negative folder numbers go on. An argument that is not a symbol, or a symbol without
    // text, skips both branches above, leaves the folder at 0 and ends here.
    if (folder >= 0) {
        tzl_gl_object_error(x, "tzl.gl.pass: file read error");
        return TZL_ERR_GENERIC;
    }
    uint32_t date = 0;
    path_getfilemoddate(name, folder, &date);
    symbol *path = gensym(full_path(folder, name).c_str());
    // The same file with the same date is not read again, so the steps and their current parameter
    // values stay as they are.
    if (date == x->date && folder == x->folder && path == x->file) return 0;
    t_xmltree_document *doc = nullptr;
    const bool read = !xmltree_document_readfile(name, folder, &doc) && doc;
    const std::vector<Element *> passes = read ? elements(doc, "pass") : std::vector<Element *>{};
    if (passes.empty()) {
        if (doc) object_free(doc);
        tzl_gl_object_error(x, "tzl.gl.pass: error loading xml for file %s", path->name);
        return TZL_ERR_GENERIC;
    }
    x->fxname = effect_name_of(passes.front(), name);
    // The name came from the description and not through the fxname attribute, so its listeners
    // are told here.
    tzl_object_notify(x, names().attr_modified, names().fxname);
    x->folder = folder;
    x->file = path;
    x->date = date;
    rebuild(x, passes.front());
    // Everything needed has been copied into steps, symbols and binds by now, so the document can
    // go. For listed effects the documents stay with the list instead.
    object_free(doc);
    return 0;
}

long load_effect(t_tzl_gl_pass *x, symbol *name)
{
    // Choosing the effect already in force rebuilds nothing; the attribute setter ignores the
    // returned code.
    if (name == x->fxname) return TZL_ERR_INVALID_PTR;
    Effects &e = effects();
    auto it = e.by_name.find(name);
    if (it == e.by_name.end()) {
        tzl_gl_object_error(x, "invalid fxname: %s", or_empty(name)->name);
        return TZL_ERR_INVALID_PTR;
    }
    const Effect &effect = it->second;
    uint32_t date = 0;
    path_getfilemoddate(effect.file.c_str(), effect.folder, &date);
    // File, folder and date are recorded as load_file would, so reading the same unchanged file
    // afterwards is seen as no change.
    x->file = gensym(effect.path.c_str());
    x->date = date;
    x->folder = effect.folder;
    x->fxname = name;
    rebuild(x, effect.element);
    return 0;
}

// ---- running ----

symbol *resolve(t_tzl_gl_pass *x, void *source, symbol *incoming, size_t step, symbol *input)
{
    const Names &n = names();
    const PassState &st = *x->state;
    const auto target = [source](long i) {
        return source ? or_empty(static_cast<symbol *>(tzl_object_method(source, names().gettarget, i)))
                      : names().empty;
    };
    // The image handed in comes first, since it may be the result of an earlier pass; only without
    // one is the source's target 1 used. Targets 2 and 3 are always asked of the source.
    if (input == n.color) return !empty(incoming) ? incoming : target(1);
    if (input == n.normals) return target(2);
    if (input == n.velocity) return target(3);
    if (input == n.previous) {
        // In the first step there is no earlier one, so the child's output is read. This pass
        // sends "drawpass" to its child only after its own chain, and so it does not receive here
        // what the child makes later in the run.
        if (step > 0) return first_out_name(st.chain[step - 1].object);
        void *child = empty(x->child) ? nullptr : tzl_object_findregistered(x->child);
        return child && child != x ? first_out_name(child) : n.empty;
    }
    // No slab exists during the first run after a rebuild, so HISTORY resolves to nothing then;
    // drawpass makes the slab after the chain.
    if (input == n.history) return x->history_slab ? first_out_name(x->history_slab) : n.empty;
    // TEXTURE2 reads the third texture set on the pass, and an index outside the set names gives
    // nothing. TEXTURE alone or TEXTURE2b is not taken as an index and falls to the lookup of
    // registered names below.
    if (std::strncmp(input->name, "TEXTURE", 7) == 0 && input->name[7]) {
        char *end = nullptr;
        const long i = std::strtol(input->name + 7, &end, 10);
        if (end && !*end) {
            const long count = x->ob3d ? std::min(x->ob3d->texture_count, (long)TZL_OB3D_MAX_NAMES) : 0;
            return i >= 0 && i < count ? or_empty(x->ob3d->texture[i]) : n.empty;
        }
    }
    return tzl_object_findregistered(input) ? input : n.empty;
}

void run_step(t_tzl_gl_pass *x, void *source, symbol *incoming, size_t i)
{
    const Names &n = names();
    const Subpass &s = x->state->chain[i];
    std::vector<atom> inputs(s.inputs.size());
    for (size_t k = 0; k < s.inputs.size(); ++k)
        atom_setsym(&inputs[k], resolve(x, source, incoming, i, s.inputs[k]));
    // The shared plane is aimed at depth_drawto, or else at the destination of the source, and
    // given the inputs. No "draw" is sent: with automatic on, the plane is drawn along with its
    // destination.
    if (s.depth) {
        if (!x->depth_plane) return;
        symbol *dest = !empty(x->depth_drawto) ? x->depth_drawto
                       : source                ? or_empty(tzl_attr_getsym(source, n.drawto))
                                               : n.empty;
        tzl_attr_setsym(x->depth_plane, n.drawto, dest);
        tzl_attr_setlong(x->depth_plane, n.automatic, 1);
        set_atoms(x->depth_plane, n.texture, inputs);
        return;
    }
    // The textures have to arrive before "draw", which renders with the inputs set last.
    tzl_object_method_typed(s.object, n.tzl_gl_texture, (long)inputs.size(), inputs.data(), nullptr);
    tzl_object_method_typed(s.object, n.draw, 0, nullptr, nullptr);
}

// Answers by the present state: the last step's output while the pass is enabled and has steps,
// else the image passed through by the last run.
symbol *out_name_of(t_tzl_gl_pass *x)
{
    if (x->ob3d && x->ob3d->enable && !x->state->chain.empty())
        return first_out_name(x->state->chain.back().object);
    return or_empty(x->passthru);
}

// ---- attributes ----

long file_get(t_tzl_gl_pass *x, void *, long *ac, atom **av)
{
    symbol *f = or_empty(x->file);
    return tzl_gl_attr_answer(&f, 1, ac, av);
}

}  // namespace

extern "C" long tzl_gl_pass_setattr_file(t_tzl_gl_pass *x, void *, long argc, atom *argv)
{
    load_file(x, argc, argv);
    return 0;
}

namespace {

long quality_set(t_tzl_gl_pass *x, void *, long argc, atom *argv)
{
    symbol *q = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : names().empty;
    if (q == x->quality) return 0;
    x->quality = q;
    symbol *type = texture_type_of(q);
    // Depth steps are shaders and have no texture type, so they are passed over; the history slab
    // follows to keep the same precision.
    for (const Subpass &s : x->state->chain)
        if (!s.depth) tzl_attr_setsym(s.object, names().type, type);
    if (x->history_slab) tzl_attr_setsym(x->history_slab, names().type, type);
    return 0;
}

long out_name_get(t_tzl_gl_pass *x, void *, long *ac, atom **av)
{
    symbol *s = out_name_of(x);
    return tzl_gl_attr_answer(&s, 1, ac, av);
}

long fxname_get(t_tzl_gl_pass *x, void *, long *ac, atom **av)
{
    if (!ac || !av) return TZL_ERR_INVALID_PTR;
    symbol *s = or_empty(x->fxname);
    // A missing buffer is allocated for the caller, who then owns it.
    if (!*av || *ac < 1) *av = static_cast<atom *>(sysmem_newptr((long)sizeof(atom)));
    if (!*av) return TZL_ERR_OUT_OF_MEM;
    atom_setsym(*av, s);
    *ac = 1;
    return 0;
}

}  // namespace

extern "C" long tzl_gl_pass_setattr_fxname(t_tzl_gl_pass *x, void *, long argc, atom *argv)
{
    if (argc > 0 && argv && atom_gettype(argv) == atomtype_sym) load_effect(x, atom_getsym(argv));
    return 0;
}

namespace {

// Added to each pass and not to the class, because the choices are the effects found when the pass
// is made. With an empty list the pass has no fxname attribute.
void add_fxname_attr(t_tzl_gl_pass *x)
{
    const Effects &e = effects();
    if (e.names.empty()) return;
    object *attr = attr_offset_new("fxname", gensym("symbol"), TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET,
                                   as_method(fxname_get), as_method(tzl_gl_pass_setattr_fxname), 0);
    if (!attr) return;
    if (tzl_object_addattr(x, attr)) {
        object_free(attr);
        return;
    }
    object_attr_addattr_parse(x, "fxname", "dynamicattr", gensym("long"), 0, "1");
    object_attr_addattr_parse(x, "fxname", "style", gensym("symbol"), 0, "enum");
    atom label;
    // Given as an atom and not through the parsing call, so the two words stay one symbol.
    atom_setsym(&label, gensym("FX Name"));
    object_attr_addattr_atoms(x, "fxname", "label", gensym("symbol"), 0, 1, &label);
    std::vector<atom> vals(e.names.size());
    for (size_t i = 0; i < e.names.size(); ++i) atom_setsym(&vals[i], e.names[i]);
    object_attr_addattr_atoms(x, "fxname", "enumvals", gensym("symbol"), 0, (long)vals.size(), vals.data());
}

}  // namespace

extern "C" long tzl_gl_pass_filterattr_layer(t_tzl_gl_pass *x, void *attr, long argc, atom *argv)
{
    const long now = x->ob3d ? x->ob3d->layer : 0;
    const long wanted = argc > 0 && argv ? (long)atom_getlong(argv) : 0;
    void *child = empty(x->child) ? nullptr : tzl_object_findregistered(x->child);
    // The child is kept one layer above: moving the pass to layer 3 puts the child on 4, and a
    // child that is itself a pass moves its own child to 5. The guard ends the round when children
    // form a ring: the pass at the start is not sent round twice.
    if (child && child != x && wanted != now && !x->layer_guard) {
        x->layer_guard = 1;
        tzl_attr_setlong(child, names().layer, wanted + 1);
        x->layer_guard = 0;
    }
    return tzl_ob3d_layer_set(x, attr, argc, argv);
}

// Moves the pass first; the steps, the depth plane and the history slab follow only if that worked
// and a name was given, so they stay together on one destination.
extern "C" long tzl_gl_pass_drawto_filter(t_tzl_gl_pass *x, void *attr, long argc, atom *argv)
{
    const long result = tzl_ob3d_dest_name_set(x, attr, argc, argv);
    if (result || argc < 1 || !argv || atom_gettype(argv) != atomtype_sym || empty(atom_getsym(argv)))
        return result;
    for (const Subpass &s : x->state->chain)
        tzl_object_method_typed(s.object, names().drawto, argc, argv, nullptr);
    for (void *o : {x->depth_plane, x->history_slab})
        if (o) tzl_object_method_typed(o, names().drawto, argc, argv, nullptr);
    // The new destination has not yet been asked to enable the targets that the steps read.
    x->needs_update = 1;
    return 0;
}

namespace {

// ---- messages ----

void *register_message(t_tzl_gl_pass *x, symbol *name)
{
    return tzl_object_register(x, name);
}

long no_draw(t_tzl_gl_pass *)
{
    return 0;
}

long dest_changed(t_tzl_gl_pass *x)
{
    if (void *sg = tzl_gl_scenegraph_getscenegraph(dest_of(x))) {
        // The message can come more than once for one destination, so the list is searched first
        // to keep the pass from being entered twice.
        bool present = false;
        for (long i = 0, n = tzl_gl_scenegraph_pass_count(sg); i < n && !present; ++i)
            present = tzl_gl_scenegraph_get_pass(sg, i) == x;
        if (!present) tzl_gl_scenegraph_add_pass(sg, x);
    }
    x->needs_update = 1;
    return 0;
}

long dest_closing(t_tzl_gl_pass *x)
{
    if (void *sg = tzl_gl_scenegraph_getscenegraph_if_exists(dest_of(x)))
        tzl_gl_scenegraph_remove_pass(sg, x);
    return 0;
}

long read_message(t_tzl_gl_pass *x, symbol *, long argc, atom *argv)
{
    return load_file(x, argc, argv);
}

void *update_message(t_tzl_gl_pass *x, void *owner)
{
    return reinterpret_cast<void *>(tzl_gl_pass_update(x, owner));
}

void *drawpass_message(t_tzl_gl_pass *x, void *source, symbol *incoming)
{
    return reinterpret_cast<void *>(tzl_gl_pass_drawpass(x, source, incoming));
}

// Answers the step behind an attribute. The dynamic parameter functions ask for it by alias and
// take the shader from it; for a bind the first step stands for all.
void *compiler(t_tzl_gl_pass *x, symbol *alias)
{
    const PassState &st = *x->state;
    if (auto it = st.params.find(alias); it != st.params.end()) return it->second.owner;
    if (auto it = st.binds.find(alias); it != st.binds.end() && !it->second.objects.empty())
        return it->second.objects.front();
    return nullptr;
}

void *palias_to_pname(t_tzl_gl_pass *x, symbol *alias)
{
    const PassState &st = *x->state;
    if (auto it = st.params.find(alias); it != st.params.end()) return it->second.name;
    if (auto it = st.binds.find(alias); it != st.binds.end()) return it->second.param;
    // An unknown alias stands for itself, so callers get a name back even for attributes that are
    // not in the tables.
    return alias;
}

long cleardrawflag(t_tzl_gl_pass *x)
{
    x->drawn = 0;
    return 0;
}

long param_message(t_tzl_gl_pass *x, symbol *, long argc, atom *argv)
{
    // Needs an attribute name and at least one value; anything less is ignored without a message.
    if (argc < 2 || !argv || atom_gettype(argv) != atomtype_sym) return 0;
    symbol *name = atom_getsym(argv);
    const bool own = object_attr_get_own(x, name) != nullptr;
    if (!own && !tzl_object_attr_get(x, name)) {
        tzl_gl_object_error(x, "invalid message %s", name->name);
        return 0;
    }
    // Attributes of the pass itself, such as the parameter aliases, are set directly if the user
    // may set them. Those found only through tzl_object_attr_get are set by sending their name as
    // a message.
    const bool set =
        own ? object_attr_usercanset(x, name) && !object_attr_setvalueof(x, name, argc - 1, argv + 1)
            : !tzl_object_method_typed(x, name, argc - 1, argv + 1, nullptr);
    if (!set) tzl_gl_object_error(x, "attribute %s is not settable", name->name);
    return 0;
}

void *pass_new_atoms(long argc, atom *argv)
{
    return tzl_gl_pass_new(argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv)
                                                                                  : nullptr);
}

bool g_videoplane_checked = false;

// The depth steps show through a video plane: its box class is made once, so that the
// bundle defining it is loaded, and freed again; tried again with the next pass until
// it can be made.
void check_videoplane()
{
    if (g_videoplane_checked) return;
    void *plane = newinstance(gensym("tzl.gl.videoplane"), 0, nullptr);
    if (!plane) {
        object_error(nullptr, "tzl.gl.pass: unable to instantiate tzl.gl.videoplane class");
        return;
    }
    object_free(plane);
    g_videoplane_checked = true;
}

}  // namespace

extern "C" {

long tzl_gl_pass_build_typelist(void)
{
    return build_typelist(true);
}

long tzl_gl_pass_effect_count(void)
{
    return (long)effects().names.size();
}

symbol *tzl_gl_pass_effect_name(long index)
{
    const Effects &e = effects();
    return index >= 0 && index < (long)e.names.size() ? e.names[(size_t)index] : nullptr;
}

t_tzl_gl_pass *tzl_gl_pass_new(symbol *dest)
{
    if (tzl_gl_pass_init()) return nullptr;
    check_videoplane();
    auto *x = static_cast<t_tzl_gl_pass *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    // Made before tzl_ob3d_new, because the attribute handlers, the drawto one among them, read
    // the state without testing it.
    x->state = new PassState;
    const Names &n = names();
    x->fxname = x->file = x->child = x->passthru = x->depth_drawto = n.empty;
    x->quality = n.med;
    if (!tzl_ob3d_new(x, dest ? dest : n.empty)) {
        tzl_object_free(x);
        return nullptr;
    }
    Effects &e = effects();
    ++e.passes;
    // The list can be empty because no folder was found earlier or because the last pass took it
    // along; it is read before add_fxname_attr, which takes its choices from it.
    if (e.names.empty()) build_typelist(true);
    add_fxname_attr(x);
    return x;
}

void tzl_gl_pass_free(t_tzl_gl_pass *x)
{
    if (!x) return;
    // Leaves the scene graph first, while the drawable can still tell the destination's name.
    // State and drawable are tested because a pass whose creation failed is freed here too.
    if (x->ob3d) dest_closing(x);
    if (x->state) {
        free_chain(x->state->chain);
        delete x->state;
        x->state = nullptr;
    }
    for (void **o : {&x->depth_plane, &x->history_slab}) {
        if (*o) tzl_object_free(*o);
        *o = nullptr;
    }
    if (x->ob3d) tzl_ob3d_free(x);
    Effects &e = effects();
    if (e.passes > 0 && --e.passes == 0) clear_effects();
}

long tzl_gl_pass_update(t_tzl_gl_pass *x, void *owner)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (!owner) return 0x494E5649L;  // 'INVI'
    const Names &n = names();
    symbol *type = texture_type_of(x->quality);
    if (tzl_attr_getsym(owner, n.type) != type) tzl_attr_setsym(owner, n.type, type);
    // Without an effect and steps the flag stays set, so the request is made once there is
    // something to ask for.
    if (x->needs_update && !empty(x->fxname) && !x->state->chain.empty()) {
        for (const Subpass &s : x->state->chain)
            for (symbol *in : s.inputs) {
                // The numbers agree with the targets resolve reads: COLOR 1, NORMALS 2, VELOCITY
                // 3. Other inputs send 0.
                const long target = in == n.color ? 1 : in == n.normals ? 2 : in == n.velocity ? 3 : 0;
                tzl_object_method(owner, n.enablemrt, target);
            }
        x->needs_update = 0;
    }
    return 0;
}

// Runs the chain in order, or passes the image through, then feeds the history and hands the
// result to the child as its incoming image.
long tzl_gl_pass_drawpass(t_tzl_gl_pass *x, void *source, symbol *incoming)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // The flag is raised before anything is drawn, so a ring of children that comes back to this
    // pass ends here.
    if (x->drawn) return 0;
    x->drawn = 1;
    const Names &n = names();
    void *child = empty(x->child) ? nullptr : tzl_object_findregistered(x->child);
    if (child == x) child = nullptr;
    symbol *outgoing = nullptr;
    if (x->ob3d && x->ob3d->enable && !x->state->chain.empty()) {
        for (size_t i = 0; i < x->state->chain.size(); ++i) run_step(x, source, incoming, i);
        x->passthru = n.empty;
        // Sent after passthru is settled, so a listener that reads out_name gets this run's name.
        tzl_object_notify(x, n.capture, nullptr);
        outgoing = first_out_name(x->state->chain.back().object);
    } else {
        outgoing = !empty(incoming) ? incoming
                   : source ? or_empty(static_cast<symbol *>(tzl_object_method(source, n.gettarget, 1L)))
                            : n.empty;
        x->passthru = outgoing;
        tzl_object_notify(x, n.capture, nullptr);
    }
    // Filled after the chain has run, so the copy is what the next run reads as HISTORY. It also
    // works while the pass is disabled, and then keeps the image passed through.
    if (x->history_on) {
        if (!x->history_slab && (x->history_slab = tzl_gl_slab_new(dest_of(x)))) {
            give_name(x->history_slab);
            tzl_attr_setsym(x->history_slab, n.type, texture_type_of(x->quality));
        }
        if (x->history_slab) {
            atom in;
            atom_setsym(&in, outgoing);
            tzl_object_method_typed(x->history_slab, n.tzl_gl_texture, 1, &in, nullptr);
            tzl_object_method_typed(x->history_slab, n.draw, 0, nullptr, nullptr);
        }
    }
    if (child) tzl_object_method(child, n.drawpass, source, outgoing);
    return 0;
}

long tzl_gl_pass_init(void)
{
    if (g_class) return 0;
    if (tzl_gl_slab_init() || tzl_gl_pix_init()) return TZL_ERR_GENERIC;
    t_tzl_class *c = tzl_class_new("tzl_gl_pass", as_method(pass_new_atoms), as_method(tzl_gl_pass_free),
                                   (long)sizeof(t_tzl_gl_pass), (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    if (!tzl_ob3d_setup(c, (long)offsetof(t_tzl_gl_pass, ob3d), 0x184797)) return TZL_ERR_GENERIC;
    const tzl_gl_method_entry privates[] = {
        {as_method(register_message), "register"},
        {as_method(no_draw), "ob3d_draw"},
        {as_method(dest_changed), "dest_changed"},
        {as_method(dest_closing), "dest_closing"},
    };
    tzl_gl_add_methods(c, privates, TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, as_method(read_message), "read", (long)TZL_METHOD_ATOMS);
    const tzl_gl_method_entry more[] = {
        {as_method(update_message), "update"},       {as_method(drawpass_message), "drawpass"},
        {as_method(compiler), "compiler"},           {as_method(palias_to_pname), "palias_to_pname"},
        {as_method(cleardrawflag), "cleardrawflag"},
    };
    tzl_gl_add_methods(c, more, TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, as_method(param_message), "param", (long)TZL_METHOD_DEFER_LOW);

    constexpr long user = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    constexpr long readonly = TZL_ATTR_DEFER_GET | TZL_ATTR_NO_USER_SET | TZL_ATTR_READONLY;
#define POFF(field) ((long)offsetof(t_tzl_gl_pass, field))
    const auto m = [](auto fn) { return as_method(fn); };
    const tzl_gl_attr_entry attrs[] = {
        {"file", "symbol", user, m(file_get), m(tzl_gl_pass_setattr_file), 0},
        {"quality", "symbol", user, nullptr, m(quality_set), POFF(quality)},
        {"child", "symbol", user, nullptr, nullptr, POFF(child)},
        {"out_name", "symbol", readonly, m(out_name_get), nullptr, 0},
        {"depth_drawto", "symbol", TZL_ATTR_DEFER_GET | TZL_ATTR_NO_USER_SET, nullptr, nullptr,
         POFF(depth_drawto)},
    };
#undef POFF
    for (const auto &a : attrs) tzl_gl_add_offset_attr(c, a);
    const tzl_gl_attr_label labels[] = {
        {"file", "File", nullptr, nullptr, true},
        {"quality", "Quality", "enum", "lo med hi", true},
        {"child", "Child"},
        {"out_name", "Out Name"},
        {"depth_drawto", "Depth Drawto", nullptr, nullptr, true},
    };
    tzl_gl_add_attr_labels(c, labels);
    // Added after tzl_ob3d_setup, with the pass's own setters so that the child and the steps
    // follow. The offsets lie in t_ob3d, not in the pass, hence the getters of the drawable.
    tzl_gl_add_offset_attr(c, {"layer", "long", user, as_method(tzl_ob3d_attr_offset_get),
                               m(tzl_gl_pass_filterattr_layer), (long)offsetof(t_ob3d, layer)});
    tzl_gl_add_offset_attr(
        c, {"drawto", "symbol", user, as_method(tzl_ob3d_attr_offset_array_get), m(tzl_gl_pass_drawto_filter),
            (long)offsetof(t_ob3d, drawto), TZL_OB3D_MAX_NAMES, (long)offsetof(t_ob3d, drawto_count)});
    if (tzl_class_register(c)) return TZL_ERR_GENERIC;
    // Set once registration has succeeded, and before the effects are read, so a missing effect
    // folder does not keep the class from being used.
    g_class = c;
    build_typelist(false);
    return 0;
}

}  // extern "C"
