// The texture class "tzl_gl_texture": its record, attributes and methods, construction
// and destruction, the rebuild flags, and the creation of the GL texture with its
// format tables. Setters only store and raise flags; the next bind (or a forced
// creation) brings the GL texture up to date in the current context, so however many
// attributes changed, one rebuild applies them all.
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "ruv/atom.h"
#include "ruv/post.h"
#include "tzl_glattrs.h"
#include "tzl_glprocs.h"
#include "tzl_gltexcommon.h"
#include "tzl_gltextures.h"
#include "tzl_ob3d.h"

namespace {

// Null until tzl_gl_texture_init has set up the whole class; tzl_gl_texture_new returns null as
// long as it is.
t_tzl_class *g_texture_class = nullptr;

// Touches no GL, so a setter may call it with no context current. The two flags stay up until a
// create succeeds; tzl_gl_texture_destroy lowers only destroy_pending.
void markRebuild(tzl_gl_texture *x)
{
    x->destroy_pending = 1;
    x->storage_dirty = 1;
}

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
void freeObject(void *&p)
{
    if (p) tzl_object_free(p);
    p = nullptr;
}

// ---- setters: (texture, attribute, count, atoms); no atoms changes nothing.

ruv_err setDim(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    // Places without an atom stay 0, and given ones are raised to at least 1, so 0 means "no such
    // dimension". "dim 320" gives {320, 0, 0}, which tzl_gl_texture_create turns into a 1D target;
    // "dim 320 -5" gives {320, 1, 0}, a 2D one.
    long dims[3] = {0, 0, 0};
    for (long d = 0; d < std::min(argc, 3L); ++d) dims[d] = std::max(atom_getlong(argv + d), 1L);
    // Compared before the copy below, so setting the same size again costs no rebuild.
    if (!std::equal(dims, dims + 3, x->dim)) markRebuild(x);
    std::copy(dims, dims + 3, x->dim);
    return 0;
}

// 1 for a positive value, else 0; a rebuild when asked for and the value changed.
template <long tzl_gl_texture::*F, bool Rebuild>
ruv_err setOnOff(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    const long v = atom_getlong(argv) > 0 ? 1 : 0;
    // The test has to come before the store, since it needs the old value. With Rebuild false the
    // new value is stored and no flag is raised.
    if (Rebuild && v != x->*F) markRebuild(x);
    x->*F = v;
    return 0;
}

// A non-empty symbol is stored.
template <symbol *tzl_gl_texture::*F, bool Rebuild>
ruv_err setSymbol(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    symbol *s = atom_getsym(argv);
    // An empty symbol leaves the old value in place and still counts as success.
    if (!tzl_gl_texture_sym_nonempty(s)) return 0;
    if (Rebuild && s != x->*F) markRebuild(x);
    x->*F = s;
    return 0;
}

using Mapping = long (*)(tzl_gl_texture *, symbol *, uint32_t *);

// A non-empty symbol is stored when the mapping takes it; else the setter fails.
template <symbol *tzl_gl_texture::*F, Mapping Map, bool Rebuild>
ruv_err setMapped(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    symbol *s = atom_getsym(argv);
    if (!tzl_gl_texture_sym_nonempty(s)) return 0;
    uint32_t value = 0;
    // The mapping serves only as a check here: the mapped value is dropped and the symbol itself
    // is kept. A refused symbol leaves both the field and the flags as they were.
    if (Map(x, s, &value)) return TZL_ERR_GENERIC;
    if (Rebuild && s != x->*F) markRebuild(x);
    x->*F = s;
    return 0;
}

// Up to N symbols in order, each mapped first: the first refusal stops the setter with
// the places before it stored.
template <size_t N, symbol *(tzl_gl_texture::*F)[N], Mapping Map>
ruv_err setMappedList(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (!argv) return 0;
    for (long i = 0; i < std::min(argc, static_cast<long>(N)); ++i) {
        symbol *s = atom_getsym(argv + i);
        // An empty symbol skips its place but not the ones after it, so the atoms keep their
        // positions: in a list of three with an empty second one, places 0 and 2 are set and place
        // 1 keeps its symbol.
        if (!tzl_gl_texture_sym_nonempty(s)) continue;
        uint32_t value = 0;
        if (Map(x, s, &value)) return TZL_ERR_GENERIC;
        (x->*F)[i] = s;
    }
    return 0;
}

// One symbol sets all three axes, while two or more go to the axes by position and the rest keep
// theirs. From clampedge on all axes, "repeat" gives repeat three times; "repeat clamp" gives
// repeat, clamp, clampedge.
ruv_err setWrap(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    // Works on a copy, so the comparison at the end sees the net change and marks at most one
    // rebuild.
    symbol *wrap[3] = {x->wrap[0], x->wrap[1], x->wrap[2]};
    if (argc == 1) {
        symbol *s = atom_getsym(argv);
        if (tzl_gl_texture_sym_nonempty(s)) std::fill(wrap, wrap + 3, s);
    } else {
        for (long i = 0; i < std::min(argc, 3L); ++i) {
            symbol *s = atom_getsym(argv + i);
            if (tzl_gl_texture_sym_nonempty(s)) wrap[i] = s;
        }
    }
    if (!std::equal(wrap, wrap + 3, x->wrap)) markRebuild(x);
    std::copy(wrap, wrap + 3, x->wrap);
    return 0;
}

// Only 1, 2 and 3 are accepted; another value leaves its own place alone without failing. "weight
// 5 2" keeps the first weight and sets the second to 2.
ruv_err setWeight(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (!argv) return 0;
    for (long i = 0; i < std::min(argc, 2L); ++i) {
        const long v = atom_getlong(argv + i);
        if (v >= 1 && v <= 3) x->weight[i] = v;
    }
    return 0;
}

// Stored unchecked, negative values included, and no rebuild is marked. Places without an atom
// keep their offset.
ruv_err setOffset(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (!argv) return 0;
    for (long i = 0; i < std::min(argc, 3L); ++i) x->offset[i] = atom_getlong(argv + i);
    return 0;
}

// Fewer than four atoms change only the leading components. The attribute table asks for a rebuild
// for bordercolor and not for blendcolor.
template <float (tzl_gl_texture::*F)[4], bool Rebuild>
ruv_err setColor(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (!argv) return 0;
    for (long i = 0; i < std::min(argc, 4L); ++i) {
        const float v = static_cast<float>(atom_getfloat(argv + i));
        // Compared as float, the type of the field, so a double that rounds to the stored value
        // does not count as a change.
        if (Rebuild && v != (x->*F)[i]) markRebuild(x);
        (x->*F)[i] = v;
    }
    return 0;
}

// Unlike the other setters, this one acts on an empty list: it goes back to following the
// context's colour. A value of any length switches to the texture's own colour, and components not
// given keep what they held. tzl_gl_texture_get_erase_color reads the switch.
ruv_err setEraseColor(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) {
        x->erase_color_from_context = 1;
        return 0;
    }
    x->erase_color_from_context = 0;
    for (long i = 0; i < std::min(argc, 4L); ++i)
        x->erase_color[i] = static_cast<float>(atom_getfloat(argv + i));
    return 0;
}

// A whole number within a long's range from a float (beyond it, the nearest end).
long truncated(double v)
{
    // NaN would pass through trunc and clamp unchanged, and converting it to an integer is
    // undefined, so it becomes 0 first.
    if (std::isnan(v)) return 0;
    // The bounds lie just inside the range of a 64-bit long, about 9.22e18, because converting a
    // larger double is undefined. 3.7 gives 3, -2.5 gives -2, and 1e30 gives 9200000000000000000.
    return static_cast<long>(std::clamp(std::trunc(v), -9.2e18, 9.2e18));
}

// Truncation comes before the comparison, so going from 4.0 to 4.9 stores 4 again and marks no
// rebuild.
ruv_err setAnisotropy(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    const long v = truncated(atom_getfloat(argv));
    if (v != x->anisotropy) markRebuild(x);
    x->anisotropy = v;
    return 0;
}

// The field is a float but holds whole numbers only, as the fraction is cut off before the
// comparison and the store.
ruv_err setPriority(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    const float v = static_cast<float>(truncated(atom_getfloat(argv)));
    if (v != x->priority) markRebuild(x);
    x->priority = v;
    return 0;
}

// An obsolete attribute that patchers still set: taken, and nothing done with it.
ruv_err ignoreValue(tzl_gl_texture *, void *, long, atom *)
{
    return 0;
}

// Answers with a count of zero and leaves the atom pointer alone. The "mode" attribute has no
// field of its own, its table entry giving offset 0, so it needs this getter instead of a read
// from the record.
ruv_err getNothing(tzl_gl_texture *, void *, long *ac, atom **)
{
    *ac = 0;
    return 0;
}

// ---- methods

void *textureNew(symbol *drawto)
{
    return tzl_gl_texture_new(drawto);
}

// The status of the bind is dropped here; callers in C that need it call tzl_gl_texture_bind
// directly, as tzl_gl_texture_draw does.
void *bindMethod(tzl_gl_texture *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_texture_bind(x, s, argc, argv);
    return nullptr;
}

void *unbindMethod(tzl_gl_texture *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_texture_unbind(x, s, argc, argv);
    return nullptr;
}

// The GL name goes away with its context, but the cache matrix stays, so the image can be uploaded
// again later.
void *destClosing(tzl_gl_texture *x)
{
    // Has to be tested before the destroy below, which sets texture_id to -1.
    if (x->texture_id >= 0) x->upload_pending = 1;
    x->support = tzl_gl_get_support();
    tzl_gl_texture_destroy(x);
    return nullptr;
}

// Support is read anew because the new destination's context may offer other GL features than the
// last one. An existing texture is marked for upload, and the capture source is set again to its
// present symbol so that it is taken up under the new destination.
void *destChanged(tzl_gl_texture *x)
{
    x->support = tzl_gl_get_support();
    if (x->texture_id >= 0) x->upload_pending = 1;
    tzl_gl_texture_set_capture_source(x, x->capture_source);
    return nullptr;
}

void *setRebuild(tzl_gl_texture *x)
{
    markRebuild(x);
    return nullptr;
}

// Hands out the texture's own matrix, which tzl_gl_texture_free later frees; the caller must not
// free it. It can be null, as describeImage makes the default matrix only when an image is needed.
void *getMatrix(tzl_gl_texture *x)
{
    return x->cache_matrix;
}

void *forceCreate(tzl_gl_texture *x)
{
    if (tzl_gl_texture_verbose) post("*** verbose_texture: tzl_gl_texture_force_create");
    // Matters most for a cube map: tzl_gl_texture_create makes no new name for one and would
    // otherwise skip an image it takes to be up to date.
    x->storage_dirty = 1;
    if (tzl_gl_texture_create(x)) object_error(asObject(x), "tzl.gl.texture: unable to create texture!");
    return nullptr;
}

// Reports the stored state without touching GL, so after a setter it can still show the size from
// before the pending rebuild.
void *getInfo(tzl_gl_texture *x, tzl_gl_texture_info *info)
{
    if (!info) return nullptr;
    info->colormode = x->colormode;
    info->type = x->type;
    info->width = static_cast<int32_t>(x->width);
    info->height = static_cast<int32_t>(x->height);
    info->depth = static_cast<int32_t>(x->depth);
    // Counted from the GL target, not from dim, so rectangle and cube map textures count as 2.
    info->dimcount = x->gltarget == GL_TEXTURE_1D ? 1 : x->gltarget == GL_TEXTURE_3D ? 3 : 2;
    return nullptr;
}

// Switches to the texture's render context and does not switch back. The result of the switch is
// not reported: *out gets whichever context is current afterwards.
void *getGlContext(tzl_gl_texture *x, tzl_gl_context **out)
{
    tzl_ob3d_set_context(x);
    if (out) *out = tzl_gl_get_context();
    return nullptr;
}

// A method answers with a pointer-sized value, so the long status travels as a pointer and success
// arrives as null. drawMethod and clearMethod do the same.
void *setupCaptureMethod(tzl_gl_texture *x, long method)
{
    return reinterpret_cast<void *>(tzl_gl_texture_setup_capture(x, method));
}

void *drawMethod(tzl_gl_texture *x)
{
    return reinterpret_cast<void *>(tzl_gl_texture_draw(x));
}

void *clearMethod(tzl_gl_texture *x)
{
    return reinterpret_cast<void *>(tzl_gl_texture_clear(x));
}

// The cast drops the signature, so the compiler no longer checks the tables below. A function has
// to match the way its entry is called, or its arguments arrive garbled.
template <typename F>
method asMethod(F fn)
{
    return reinterpret_cast<method>(fn);
}

// Ties each attribute name to a field of the record by offset. The type string and the count must
// agree with the field: "float32" with 4 needs a float[4]. A row without a count holds a single
// value.
void addAttributes(t_tzl_class *c)
{
    const long user = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    const long code = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;
    using T = tzl_gl_texture;
    // A row with no setter has its field written directly, so changing such an attribute raises
    // none of the rebuild flags.
    const method none = nullptr;
    const tzl_gl_attr_entry entries[] = {
        {"dim", "long", user, none, asMethod(setDim), offsetof(T, dim), 3},
        {"adapt", "long", user, none, none, offsetof(T, adapt)},
        {"file", "symbol", user, none, asMethod(tzl_gl_texture_file_set), offsetof(T, file)},
        {"type", "symbol", user, none, asMethod(setSymbol<&T::type, true>), offsetof(T, type)},
        {"colormode", "symbol", user, none, asMethod(setSymbol<&T::colormode, true>), offsetof(T, colormode)},
        {"compress", "symbol", user, none, asMethod(setSymbol<&T::compress, true>), offsetof(T, compress)},
        {"mode", "symbol", user, asMethod(getNothing), asMethod(ignoreValue), 0},
        {"apply", "symbol", user, none, asMethod(setSymbol<&T::apply, false>), offsetof(T, apply)},
        {"rectangle", "long", user, none, asMethod(setOnOff<&T::rectangle, true>), offsetof(T, rectangle)},
        {"correction", "symbol", user, none,
         asMethod(setMapped<&T::correction, tzl_gl_texture_get_correction_from_symbol, false>),
         offsetof(T, correction)},
        {"filter", "symbol", user, none,
         asMethod(setMapped<&T::filter, tzl_gl_texture_get_filter_from_symbol, false>), offsetof(T, filter)},
        {"mipmap", "symbol", user, none,
         asMethod(setMapped<&T::mipmap, tzl_gl_texture_get_mipmap_from_symbol, true>), offsetof(T, mipmap)},
        {"texgen", "symbol", user, none, asMethod(setSymbol<&T::texgen, false>), offsetof(T, texgen)},
        {"wrap", "symbol", user, none, asMethod(setWrap), offsetof(T, wrap), 3},
        {"function", "symbol", user, none,
         asMethod(setMappedList<2, &T::function, tzl_gl_texture_get_function_from_symbol>),
         offsetof(T, function), 2},
        {"weight", "long", user, none, asMethod(setWeight), offsetof(T, weight), 2},
        {"offset", "long", user, none, asMethod(setOffset), offsetof(T, offset), 3},
        {"source", "symbol", user, none,
         asMethod(setMappedList<6, &T::source, tzl_gl_texture_get_source_from_symbol>), offsetof(T, source),
         6},
        {"operand", "symbol", user, none,
         asMethod(setMappedList<6, &T::operand, tzl_gl_texture_get_operand_from_symbol>),
         offsetof(T, operand), 6},
        {"bordercolor", "float32", user, none, asMethod(setColor<&T::bordercolor, true>),
         offsetof(T, bordercolor), 4},
        {"blendcolor", "float32", user, none, asMethod(setColor<&T::blendcolor, false>),
         offsetof(T, blendcolor), 4},
        {"anisotropy", "long", user, none, asMethod(setAnisotropy), offsetof(T, anisotropy)},
        {"priority", "float32", user, none, asMethod(setPriority), offsetof(T, priority)},
        {"flip", "long", user, none, asMethod(setOnOff<&T::flip, false>), offsetof(T, flip)},
        {"debug", "long", user, none, none, offsetof(T, debug)},
        {"autoscale", "long", user, none, none, offsetof(T, autoscale)},
        {"defaultimage", "symbol", user, none, none, offsetof(T, defaultimage)},
        {"capture_depthbits", "long", user, none, none, offsetof(T, capture_depthbits)},
        {"capture_buffer", "symbol", user, none, asMethod(tzl_gl_texture_capture_buffer_set),
         offsetof(T, capture_buffer)},
        {"capture_source", "symbol", user, none, asMethod(tzl_gl_texture_capture_source_set),
         offsetof(T, capture_source)},
        {"compare_mode", "symbol", user, none, none, offsetof(T, compare_mode)},
        {"compare_func", "symbol", user, none, none, offsetof(T, compare_func)},
        {"texture_mode", "symbol", user, none, none, offsetof(T, texture_mode)},
        {"erase_color", "float32", user, none, asMethod(setEraseColor), offsetof(T, erase_color), 4},
        {"srcdimstart", "long", user, none, none, offsetof(T, srcdimstart), 3},
        {"srcdimend", "long", user, none, none, offsetof(T, srcdimend), 3},
        {"dstdimstart", "long", user, none, none, offsetof(T, dstdimstart), 3},
        {"dstdimend", "long", user, none, none, offsetof(T, dstdimend), 3},
        {"usesrcdim", "long", user, none, none, offsetof(T, usesrcdim)},
        {"usedstdim", "long", user, none, none, offsetof(T, usedstdim)},
        {"autoclear", "long", user, none, none, offsetof(T, autoclear)},
        // Properties other objects read by name; the user neither sets nor gets them.
        {"width", "long", code, none, none, offsetof(T, width)},
        {"height", "long", code, none, none, offsetof(T, height)},
        {"depth", "long", code, none, none, offsetof(T, depth)},
        {"gltarget", "long", code, none, none, offsetof(T, gltarget)},
        {"gldatatype", "long", code, none, none, offsetof(T, gldatatype)},
        {"gldatasize", "long", code, none, none, offsetof(T, gldatasize)},
        {"glformat", "long", code, none, none, offsetof(T, glformat)},
        {"glinternal", "long", code, none, none, offsetof(T, glinternal)},
        {"glid", "long", code, none, none, offsetof(T, glid)},
        {"capturing", "long", code, none, none, offsetof(T, capturing)},
        {"cubemap_face", "long", code, none, none, offsetof(T, cubemap_face)},
        {"shader_bound", "long", code, none, none, offsetof(T, shader_bound)},
    };
    for (const tzl_gl_attr_entry &e : entries) tzl_gl_add_offset_attr(c, e);
    // What an editor shows for the attributes above, matched by name, so a renamed attribute has
    // to change in both tables. The listed words are only offered: setSymbol stores any non-empty
    // symbol, while setMapped asks its mapping.
    const tzl_gl_attr_label labels[] = {
        {"dim", "Dim"},
        {"adapt", "Adapt", "onoff", nullptr, true},
        {"type", "Type", "enum", "auto char long half float float16 float32", true},
        {"colormode", "Colormode", "enum", "auto alpha depth intensity luminance lumalpha rgb argb uyvy",
         true},
        {"file", "File"},
        {"compress", "Compress", "enum", "none dxt1 dxt3 dxt5"},
        {"mode", nullptr, nullptr, nullptr, false, true},
        {"apply", "Apply", "enum", "replace decal modulate blend combine"},
        {"rectangle", "Rectangle", "onoff"},
        {"correction", "Correction", "enum", "fastest nicest"},
        {"filter", "Filter", "enum", "none nearest linear"},
        {"mipmap", "Mimap", "enum", "none nearest linear bilinear trilinear"},
        {"texgen", "Texgen", "enum", "none objectspace eyespace environment projected"},
        {"wrap", "Wrap", "enum", "clamp repeat clampedge clampborder mirroredrepeat"},
        {"function", "Function", "enum",
         "replace modulate add addsigned subtract interpolate dot3rgb dot3rgba"},
        {"weight", "Weight"},
        {"offset", "Offset"},
        {"source", "Source", "enum", "texture color constant previous"},
        {"operand", "Operand", "enum", "color oneminuscolor alpha oneminusalpha"},
        {"bordercolor", "Border Color", "rgba"},
        {"blendcolor", "Blend Color", "rgba"},
        {"anisotropy", "Anisotropy"},
        {"priority", "Priority"},
        {"flip", "Flip", "onoff"},
        {"debug", "Debug", "onoff", nullptr, false, true},
        {"autoscale", "Autoscale"},
        {"defaultimage", "Default Image", "enum", "checker black white"},
        {"capture_depthbits", "Capture Depth Bits"},
        {"capture_buffer", "Capture Buffer", "enum", "color depth"},
        {"capture_source", "Capture Source"},
        {"compare_mode", "Compare Mode"},
        {"compare_func", "Compare Func"},
        {"texture_mode", "Texture Mode", "enum", "luminance intensity alpha"},
        {"erase_color", "Erase Color", "rgba"},
        {"srcdimstart", "Source Dim Start"},
        {"srcdimend", "Source Dim End"},
        {"dstdimstart", "Destination Dim Start"},
        {"dstdimend", "Destination Dim End"},
        {"usesrcdim", "Use Source Dim"},
        {"usedstdim", "Use Destination Dim"},
        {"autoclear", "Autoclear"},
    };
    // Comes after the loop that adds the attributes, so each name in the table already exists in
    // the class.
    tzl_gl_add_attr_labels(c, labels);
}

// The methods are grouped by the way the class calls them, and the flag given with a table holds
// for its whole group. Moving a method to another table therefore also changes the signature it
// must have.
void addMethods(t_tzl_class *c)
{
    const tzl_gl_method_entry calls[] = {
        {asMethod(drawMethod), "ob3d_draw"},
        {asMethod(destChanged), "dest_changed"},
        {asMethod(destClosing), "dest_closing"},
        {asMethod(forceCreate), "force_create"},
        {asMethod(getInfo), "getinfo"},
        {asMethod(setupCaptureMethod), "setup_capture"},
        {asMethod(getGlContext), "get_gl_context"},
        {asMethod(getMatrix), "getmatrix"},
        {asMethod(setRebuild), "set_rebuild"},
        {asMethod(clearMethod), "clear"},
        {asMethod(tzl_gl_texture_screen_grab), "screen_grab"},
        {asMethod(tzl_gl_texture_depth_grab), "depth_grab"},
        {asMethod(tzl_gl_texture_notify), "notify"},
        {tzl_gl_texture_fromsurface_method(), "fromsurface"},
    };
    tzl_gl_add_methods(c, calls, TZL_METHOD_PRIVATE);
    const tzl_gl_method_entry typed[] = {{tzl_gl_texture_read_typed_method(), "read"}};
    tzl_gl_add_methods(c, typed, TZL_METHOD_TYPED_ANSWER);
    const tzl_gl_method_entry low[] = {
        {asMethod(bindMethod), "bind"},
        {asMethod(unbindMethod), "unbind"},
        {asMethod(tzl_gl_texture_begin_capture), "begin_capture"},
        {asMethod(tzl_gl_texture_end_capture_method), "end_capture"},
    };
    tzl_gl_add_methods(c, low, TZL_METHOD_DEFER_LOW);
    const tzl_gl_method_entry lists[] = {
        {asMethod(tzl_gl_texture_tzl_matrix), "tzl_matrix"},
        {asMethod(tzl_gl_texture_tomatrix), "tomatrix"},
        {asMethod(tzl_gl_texture_subtex_matrix), "subtex_matrix"},
        {asMethod(tzl_gl_texture_copy), "tzl_gl_texture"},
    };
    tzl_gl_add_methods(c, lists, TZL_METHOD_ATOMS);
}

}  // namespace

// Deletes in whichever context is current, so the caller must have the right one current;
// tzl_gl_texture_destroy sees to that with enterOwnContext. Without a name it does nothing, so
// repeated calls are harmless.
extern "C" void tzl_gl_texture_delete_name(tzl_gl_texture *x)
{
    if (x->texture_id < 0) return;
    // Needs the target the name was used with, so gltarget must not change before this call.
    if (x->gltarget > 0) glDisable(static_cast<GLenum>(x->gltarget));
    GLuint name = static_cast<GLuint>(x->texture_id);
    glDeleteTextures(1, &name);
    // -1 stands for "no name" throughout, which is why the field is a signed long and not a
    // GLuint.
    x->texture_id = -1;
    x->gl_context = nullptr;
}

namespace {

// Makes the context the texture's GL name lives in current: the current one when the
// name was made there, else the texture's render context; with no render context to
// reach, the current one serves a texture whose name's context is not known. The
// context current before goes into *before when it had to change.
bool enterOwnContext(tzl_gl_texture *x, tzl_gl_context **before)
{
    tzl_gl_context *now = tzl_gl_get_context();
    *before = nullptr;
    // Nothing to switch, and *before stays null so that leaveOwnContext changes nothing.
    if (now && now == x->gl_context) return true;
    // The second test guards against a switch that reports success with no context current
    // afterwards.
    if (tzl_ob3d_set_context(x) == 0 && tzl_gl_get_context()) {
        *before = now;
        return true;
    }
    // With context B current, a name made in A and no render context to reach, this refuses: names
    // are plain numbers, and deleting number 5 in B could remove another texture's image.
    return now && !x->gl_context;
}

// A null argument means there was no switch, or no context was current before it; the present one
// then stays.
void leaveOwnContext(tzl_gl_context *before)
{
    if (before && tzl_gl_get_context() != before) tzl_gl_set_context(before);
}

// The description of the image creation specifies: a capture target's size, or the
// cache matrix (the default image when there is none).
long describeImage(tzl_gl_texture *x, t_tzl_matrix_info *info, char **data)
{
    tzl_matrix_info_default(info);
    *data = nullptr;
    // The GPU fills a capture target, so only size and type matter and *data stays null: the image
    // is allocated without contents. Four planes are given whatever the colormode.
    if (x->capturing > 0) {
        info->dimcount = 2;
        info->dim[0] = x->width;
        info->dim[1] = x->height;
        info->planecount = 4;
        info->type = x->type;
        return TZL_ERR_NONE;
    }
    // The default image is made on first need, and the calls below then read it like any other
    // cache matrix.
    if (!x->cache_matrix) {
        if (long status = tzl_gl_texture_create_default_matrix(x)) return status;
    }
    tzl_object_method(x->cache_matrix, S().getinfo, info);
    tzl_object_method(x->cache_matrix, S().getdata, data);
    return TZL_ERR_NONE;
}

// Size and formats of the GL image from the description; each change asks for the
// image to be specified again.
long decideStorage(tzl_gl_texture *x, const t_tzl_matrix_info &info)
{
    if (!supportValid(x)) {
        object_error(asObject(x), "tzl.gl.texture creating texture: invalid support");
        return TZL_ERR_GENERIC;
    }
    // Raises storage_dirty on a difference and never lowers it, so a rebuild asked for earlier
    // survives values that happen to match.
    const auto take = [x](long &field, long value) {
        if (field != value) x->storage_dirty = 1;
        field = value;
    };
    x->dim[0] = info.dim[0];
    const long format0 = x->glformat;
    const long format = tzl_gl_texture_format_for_flags(x->colormode_flags, info.type);
    // One cell of a uyvy matrix holds two pixels.
    take(x->width, x->colormode_flags == TZL_GL_UYVY ? info.dim[0] * 2 : info.dim[0]);
    // A description with fewer dimensions leaves the others alone: after a 1D matrix, height and
    // depth still hold their earlier values.
    if (info.dimcount >= 2) take(x->height, info.dim[1]);
    if (info.dimcount >= 3) take(x->depth, info.dim[2]);
    // The flag may have been up before this call, so dim is touched on a forced rebuild too, even
    // when the size stayed the same.
    if (x->storage_dirty) tzl_attr_user_touch(x, gensym("dim"));
    if (format != format0) {
        const uint32_t internal =
            tzl_gl_texture_internal_for_format(static_cast<uint32_t>(format), info.type);
        x->glformat = format;
        // The format table marks a pair it cannot serve with GL_INVALID_ENUM. This happens, for
        // example, for uyvy with a float32 matrix, as the float formats have no entry for
        // GL_YCBCR_422_APPLE.
        if (internal == GL_INVALID_ENUM) {
            object_error(asObject(x), "tzl.gl.texture setting internal format");
            return TZL_ERR_GENERIC;
        }
        x->glinternal = internal;
        x->storage_dirty = 1;
    }
    // Checked apart from the format, since the type can change alone: a luminance matrix going
    // from char to long keeps GL_LUMINANCE but moves from GL_UNSIGNED_BYTE to GL_INT.
    const long datatype = tzl_gl_texture_get_datatype(x, info.type);
    if (datatype != x->gldatatype) {
        x->gldatatype = datatype;
        x->storage_dirty = 1;
    }
    return TZL_ERR_NONE;
}

// Expects the texture bound and the unpack state set. It reports a GL error but returns nothing;
// tzl_gl_texture_create finds a refused image by asking tzl_gl_texture_has_image.
void specifyImage(tzl_gl_texture *x, const void *data)
{
    if (tzl_gl_texture_verbose) {
        // An enum without a known name prints as "?", because a null pointer must not reach %s.
        const auto name = [](long value) {
            const char *n = tzl_gl_texture_enum_name(static_cast<uint32_t>(value));
            return n ? n : "?";
        };
        post("** tzl_gl_texture_create_storage: %s 0 %s %d %d 0 %s %s %x", name(x->gltarget),
             name(x->glinternal), static_cast<int>(x->width), static_cast<int>(x->height), name(x->glformat),
             name(x->gldatatype), static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)));
    }
    // A cube map is specified one face per call, the one in cubemap_face, with its whole mipmap
    // chain built by GLU.
    if (x->gltarget == GL_TEXTURE_CUBE_MAP) {
        gluBuild2DMipmaps(static_cast<GLenum>(x->cubemap_face), static_cast<GLint>(x->glinternal),
                          tzl_gl_size(x->width), tzl_gl_size(x->height), static_cast<GLenum>(x->glformat),
                          static_cast<GLenum>(x->gldatatype), data);
    } else {
        tzl_gl_texture_teximage(x, data);
    }
    tzl_gl_report_error("tzl.gl.texture: error submitting texture data");
}

}  // namespace

extern "C" {

long tzl_gl_texture_init(void)
{
    // Makes a repeated call harmless: the class is set up and registered once.
    if (g_texture_class) return TZL_ERR_NONE;
    t_tzl_class *c = tzl_class_new("tzl_gl_texture", asMethod(textureNew), asMethod(tzl_gl_texture_free),
                                   (long)sizeof(tzl_gl_texture), (long)TZL_NEW_OPTIONAL_SYMBOL, 0L);
    if (!c) return TZL_ERR_GENERIC;
    // The render part lives inside the texture record, so its place is given as an offset into it.
    tzl_ob3d_setup(c, (long)offsetof(tzl_gl_texture, ob3d), TZL_GL_TEXTURE_OB3D_FLAGS);
    addMethods(c);
    addAttributes(c);
    tzl_class_register(c);
    tzl_half_init();
    tzl_gl_texture_install_image_readers();
    // Set last, so after a failure above tzl_gl_texture_new still finds no class and returns null.
    g_texture_class = c;
    return TZL_ERR_NONE;
}

// Runs without any GL call of its own: the texture starts with no name and gets one from
// tzl_gl_texture_create.
tzl_gl_texture *tzl_gl_texture_new(symbol *drawto)
{
    if (!g_texture_class) return nullptr;
    auto *x = static_cast<tzl_gl_texture *>(tzl_object_alloc(g_texture_class));
    if (!x) return nullptr;
    const tzl_gl_texture_syms &s = S();
    x->dim[0] = x->dim[1] = 256;
    x->file = s.empty;
    x->type = s.auto_;
    x->colormode = s.auto_;
    x->compress = s.empty;
    x->apply = gensym("modulate");
    x->correction = gensym("nicest");
    std::fill(x->wrap, x->wrap + 3, gensym("clampedge"));
    x->filter = gensym("linear");
    x->mipmap = s.none;
    x->texgen = s.empty;
    x->function[0] = x->function[1] = gensym("replace");
    // Fills three pairs: source becomes texture, color, texture, color, texture, color, and
    // operand becomes color, alpha, color, alpha, color, alpha.
    for (long i = 0; i < 6; i += 2) {
        x->source[i] = gensym("texture");
        x->source[i + 1] = s.color;
        x->operand[i] = s.color;
        x->operand[i + 1] = s.alpha;
    }
    x->weight[0] = x->weight[1] = 1;
    x->bordercolor[0] = x->bordercolor[1] = x->bordercolor[2] = 0.5f;
    x->bordercolor[3] = 1.0f;
    x->blendcolor[3] = 1.0f;
    x->adapt = 1;
    x->rectangle = 1;
    x->defaultimage = s.checker;
    x->flip = 1;
    x->autoscale = 1;
    x->capture_depthbits = 16;
    x->capture_buffer = s.color;
    x->capture_source = s.empty;
    x->compare_mode = s.none;
    x->compare_func = gensym("lequal");
    x->texture_mode = s.luminance;
    x->cubemap_face = GL_TEXTURE_CUBE_MAP_POSITIVE_X;
    x->erase_color[0] = x->erase_color[1] = x->erase_color[2] = 0.2f;
    x->erase_color[3] = 1.0f;
    // The end positions are inclusive: 0 to 319 and 0 to 239 cover the 320 by 240 cells of the
    // subimage matrix made below.
    x->srcdimend[0] = x->dstdimend[0] = 319;
    x->srcdimend[1] = x->dstdimend[1] = 239;
    x->autoclear = 1;
    // Must be set explicitly, since a zero would pass the texture_id >= 0 tests as an existing
    // name.
    x->texture_id = -1;
    x->width = x->height = 256;
    x->gltarget = GL_TEXTURE_2D;
    x->upload_pending = 1;
    x->unpack_alignment = 1;
    x->row_length = 1;
    x->erase_color_from_context = 1;

    // The subimage matrix starts as 320 by 240 cells of four char planes; the texture owns it and
    // frees it in tzl_gl_texture_free.
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = s.char_;
    info.flags = 8;
    info.planecount = 4;
    info.dimcount = 2;
    info.dim[0] = 320;
    info.dim[1] = 240;
    x->subimage_matrix = tzl_object_new(s.tzl_matrix, &info);

    tzl_ob3d_new(x, drawto);
    // These two attributes belong to the render part, so they are set only when there is one.
    // Without it the texture is still returned, and tzl_gl_texture_free makes the same check.
    if (tzl_ob3d_get(x)) {
        tzl_attr_setlong(x, s.automatic, 0);
        tzl_attr_setlong(x, s.layer, -999999);
    }
    return x;
}

// The order matters: the capture source is let go while the texture is still whole, and the render
// part goes last because tzl_gl_texture_destroy may need it to reach the context that holds the GL
// name.
void tzl_gl_texture_free(tzl_gl_texture *x)
{
    if (!x) return;
    tzl_gl_texture_set_capture_source(x, nullptr);
    tzl_gl_texture_destroy(x);
    freeObject(x->cache_matrix);
    // Usually already done by the destroy above, but that returns early when it cannot reach the
    // context, and the readback would then be left over.
    tzl_gl_texture_free_readback(x);
    freeObject(x->subimage_matrix);
    freeObject(x->matrix_wrapper);
    freeObject(x->fsaa_texture);
    tzl_gl_texture_free_half_buffer(x);
    if (tzl_ob3d_get(x)) tzl_ob3d_free(x);
}

// Removes the GL side only. The cache matrix and the attributes stay, so a later create can build
// the same texture again.
long tzl_gl_texture_destroy(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    x->destroy_pending = 0;
    // A readback can exist without a texture name, and it too needs a context to be freed in.
    if (x->texture_id < 0 && !x->readback) return TZL_ERR_NONE;
    tzl_gl_context *before = nullptr;
    if (!enterOwnContext(x, &before)) {
        object_error(asObject(x), "error destroying texture data, possible memory leak");
        return TZL_ERR_GENERIC;
    }
    if (tzl_gl_texture_verbose) post("destroying data...");
    tzl_gl_texture_delete_name(x);
    if (tzl_gl_texture_verbose) post("destroying readback...");
    tzl_gl_texture_free_readback(x);
    x->capturing = 0;
    // Read before switching back, because GL keeps its error state per context.
    const long status = tzl_gl_report_error("tzl.gl.texture: destroying texture");
    leaveOwnContext(before);
    return status;
}

// The rectangle target wins whenever the attribute is on, as it is by default, and the context
// supports it. Without valid support the answer is plain 2D, which needs no extension.
long tzl_gl_texture_choose_target2d(tzl_gl_texture *x)
{
    if (!x || !supportValid(x)) return GL_TEXTURE_2D;
    if (x->rectangle && x->support->texture_rect) return GL_TEXTURE_RECTANGLE_ARB;
    if (x->gltarget == GL_TEXTURE_CUBE_MAP) return GL_TEXTURE_CUBE_MAP;
    return GL_TEXTURE_2D;
}

// Builds the texture in the current context: target and name, then size and formats, texture
// state, and last the image. An early return leaves storage_dirty up, so the work is still seen as
// undone.
long tzl_gl_texture_create(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (!x->support) x->support = tzl_gl_get_support();
    // A GL name is tied to the target it was first bound to, so each create takes a fresh name in
    // case the target changed. A cube map keeps its name, as its faces are specified one at a time
    // into the same texture.
    if (x->gltarget != GL_TEXTURE_CUBE_MAP) {
        // A capture is always flat, whatever dim says. Otherwise the last dimension in use
        // decides: {64, 64, 64} gives 3D, {320, 240, 0} a 2D or rectangle target, and {320, 0, 0}
        // 1D.
        long target = x->capturing > 0 ? tzl_gl_texture_choose_target2d(x)
                      : x->dim[2]      ? GL_TEXTURE_3D
                      : x->dim[1]      ? tzl_gl_texture_choose_target2d(x)
                                       : GL_TEXTURE_1D;
        // Comes before gltarget is overwritten, since the deletion disables the old target.
        tzl_gl_texture_delete_name(x);
        x->gltarget = target;
        GLuint name = 0;
        glGenTextures(1, &name);
        x->texture_id = name;
        // Remembered so that enterOwnContext can later find the context in which this name is
        // valid.
        x->gl_context = tzl_gl_get_context();
        // The new name has no image yet, so both flags go up and the storage branch below is sure
        // to run.
        x->upload_pending = 1;
        x->storage_dirty = 1;
        if (long status = tzl_gl_texture_bind_target(x)) return status;
    }
    t_tzl_matrix_info info;
    char *data = nullptr;
    if (long status = describeImage(x, &info, &data)) return status;
    // Always true after a new name; a cube map comes in only when something asked for it.
    if (x->upload_pending || x->storage_dirty) {
        if (long status = decideStorage(x, info)) return status;
    }
    if (long status = tzl_gl_texture_enable_target(x)) return status;
    if (long status = tzl_gl_texture_enable_texenv(x)) return status;
    if (long status = tzl_gl_texture_enable_texgen(x)) return status;
    if (long status = tzl_gl_texture_enable_wrap_mode(x)) return status;
    long failed = TZL_ERR_NONE;
    // Skipped when the capture method brings its own image, as specifying one here would be
    // redundant.
    if (x->storage_dirty && !tzl_gl_texture_capture_provides_image(x)) {
        long rowLength = x->row_length;
        if (x->capturing <= 0) {
            if (!data || info.dimcount > 3 || info.planecount > 4) return TZL_ERR_INVALID_PTR;
            // Converts the matrix strides from bytes to GL's row length in pixels. Four char
            // planes at 320 cells give 1280 / 4 = 320. One char plane 10 cells wide with rows
            // padded to 16 bytes gives 16 / 1 = 16, so GL steps over the padding. A zero tells GL
            // that the rows are as wide as the image.
            rowLength = x->row_length = info.dimstride[0] ? info.dimstride[1] / info.dimstride[0] : 0;
        } else {
            data = nullptr;
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowLength));
        glPixelStorei(GL_UNPACK_ALIGNMENT, static_cast<GLint>(x->unpack_alignment));
        specifyImage(x, data);
        // A refused image leaves the texture without one: say so to bind and capture,
        // which report it and fall back, instead of drawing with nothing.
        if (!tzl_gl_texture_has_image(x)) failed = TZL_ERR_GENERIC;
        // A capture leaves upload_pending up, because no matrix data went to the GPU.
        if (x->capturing <= 0 && !failed) x->upload_pending = 0;
    }
    tzl_gl_texture_enable_filter_mode(x);
    tzl_gl_texture_enable_priority(x);
    tzl_gl_texture_enable_border(x);
    // Pixel store state belongs to the context, not to the texture, so a row length left behind
    // would skew the next upload made by anyone in this context.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    tzl_gl_report_error("tzl.gl.texture: error restoring unpack alignment.");
    if (tzl_gl_texture_verbose) {
        post("tzl_gl_texture_create(end): texture dim = %d %d %d", static_cast<int>(x->width),
             static_cast<int>(x->height), static_cast<int>(x->depth));
        post("tzl_gl_texture_create(end): matrix dim = %d %d %d; planecount = %d",
             static_cast<int>(info.dim[0]), static_cast<int>(info.dimcount > 1 ? info.dim[1] : 0),
             static_cast<int>(info.dimcount > 2 ? info.dim[2] : 0), static_cast<int>(info.planecount));
    }
    // Returned only now, so that the unpack state is put back on failure too. The flags stay up,
    // and the image is tried again.
    if (failed) return failed;
    x->storage_dirty = 0;
    x->destroy_pending = 0;
    return TZL_ERR_NONE;
}

// Draws with the texture and matrices the caller has set, going round from the corner (x0, y0),
// which gets texture coordinate (0, 0), to (x1, y1), which gets (1, 1).
long tzl_gl_texture_draw_quad(float x0, float y0, float x1, float y1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(1, 0);
    glVertex2f(x1, y0);
    glTexCoord2f(1, 1);
    glVertex2f(x1, y1);
    glTexCoord2f(0, 1);
    glVertex2f(x0, y1);
    glEnd();
    return TZL_ERR_NONE;
}

long tzl_gl_texture_draw(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // Drawing the texture itself is a debugging aid; with debug off this succeeds without touching
    // GL.
    if (!x->debug) return TZL_ERR_NONE;
    // Bound before the matrices are pushed, so a failure can return with the matrix stacks
    // untouched.
    if (long status = tzl_gl_texture_bind(x, nullptr, 0, nullptr)) return status;
    // With both matrices at identity the quad from -1 to 1 fills the viewport whatever the camera.
    // Each push has its pop below, and the matrix mode is left on modelview, not on the mode found
    // at entry.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    tzl_gl_texture_draw_quad(-1, -1, 1, 1);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return tzl_gl_texture_unbind(x, nullptr, 0, nullptr);
}

// Always fills all four components for valid pointers: the texture's own colour goes in first and
// stays unless the context named by drawto yields a complete one.
long tzl_gl_texture_get_erase_color(tzl_gl_texture *x, float *color)
{
    if (!x || !color) return TZL_ERR_INVALID_PTR;
    std::copy(x->erase_color, x->erase_color + 4, color);
    if (!x->erase_color_from_context) return TZL_ERR_NONE;
    const t_ob3d *r = static_cast<const t_ob3d *>(tzl_ob3d_get(x));
    symbol *name = r ? r->drawto[0] : nullptr;
    void *context = tzl_gl_texture_sym_nonempty(name) ? tzl_object_findregistered(name) : nullptr;
    if (!context) return TZL_ERR_NONE;
    // Read into a separate array so that an answer with fewer than four values cannot leave a
    // mixture of two colours.
    float c[4];
    if (tzl_attr_getfloat_array(context, S().erase_color, 4, c) == 4) std::copy(c, c + 4, color);
    return TZL_ERR_NONE;
}

// GL has no BGR order among its internal formats, so those map to their RGB counterparts: GL_BGRA
// gives GL_RGBA32F_ARB for float32, GL_RGBA16F_ARB for half and GL_RGBA8 for char. Types other
// than the float ones share the second table.
uint32_t tzl_gl_texture_internal_for_format(uint32_t format, symbol *type)
{
    const tzl_gl_texture_syms &s = S();
    const bool f32 = type == s.float32 || type == s.float_;
    if (f32 || type == s.half || type == s.float16) {
        switch (format) {
            case GL_DEPTH_COMPONENT:
                return GL_DEPTH_COMPONENT;
            case GL_ALPHA:
                return f32 ? GL_ALPHA32F_ARB : GL_ALPHA16F_ARB;
            case GL_RGB:
            case GL_BGR:
                return f32 ? GL_RGB32F_ARB : GL_RGB16F_ARB;
            case GL_RGBA:
            case GL_BGRA:
                return f32 ? GL_RGBA32F_ARB : GL_RGBA16F_ARB;
            case GL_LUMINANCE:
                return f32 ? GL_LUMINANCE32F_ARB : GL_LUMINANCE16F_ARB;
            case GL_LUMINANCE_ALPHA:
                return f32 ? GL_LUMINANCE_ALPHA32F_ARB : GL_LUMINANCE_ALPHA16F_ARB;
            default:
                // Serves as the failure mark, which decideStorage tests for.
                return GL_INVALID_ENUM;
        }
    }
    switch (format) {
        case GL_DEPTH_COMPONENT:
        case GL_ALPHA:
        case GL_RGBA:
        case GL_LUMINANCE:
        case GL_LUMINANCE_ALPHA:
            return format;
        case GL_RGB:
        case GL_YCBCR_422_APPLE:
            return GL_RGB8;
        case GL_BGR:
            return GL_RGB;
        case GL_BGRA:
            return GL_RGBA8;
        default:
            return GL_INVALID_ENUM;
    }
}

// Gives the layout of the data handed to GL, not of the storage on the GPU. A null texture is
// allowed and counts as having no colormode flags.
uint32_t tzl_gl_texture_get_datatype(tzl_gl_texture *x, symbol *type)
{
    const tzl_gl_texture_syms &s = S();
    const long flags = x ? x->colormode_flags : 0;
    if (type == s.char_) {
        // Paired with GL_BGRA this reads each pixel as one 32-bit word with blue in the highest
        // byte and alpha in the lowest. On a little-endian machine the bytes in memory are then A,
        // R, G, B, the plane order of an argb char matrix.
        if (flags == TZL_GL_RGBA && x && x->capturing == 0) return GL_UNSIGNED_INT_8_8_8_8;
        if (flags == TZL_GL_UYVY) return GL_UNSIGNED_SHORT_8_8_APPLE;
        return GL_UNSIGNED_BYTE;
    }
    if (type == s.long_) return GL_INT;
    // The half types also arrive as full floats; GL narrows them when the internal format is a
    // 16-bit one.
    if (type == s.half || type == s.float_ || type == s.float16 || type == s.float32) return GL_FLOAT;
    return GL_UNSIGNED_BYTE;
}

long tzl_gl_texture_format_for_flags(long flags, symbol *type)
{
    switch (flags) {
        case TZL_GL_LUMINANCE:
        case TZL_GL_INTENSITY:
            return GL_LUMINANCE;
        case TZL_GL_ALPHA:
            return GL_ALPHA;
        case TZL_GL_LUMINANCE_ALPHA:
            return GL_LUMINANCE_ALPHA;
        case TZL_GL_RGB:
            return GL_RGB;
        case TZL_GL_RGBA:
            // Char data needs GL_BGRA to go with the packed type from tzl_gl_texture_get_datatype.
            return type == S().float32 ? GL_RGBA : GL_BGRA;
        case TZL_GL_DEPTH:
            return GL_DEPTH_COMPONENT;
        case TZL_GL_UYVY:
            return GL_YCBCR_422_APPLE;
        // Flags that match no case fall back to four components.
        default:
            return GL_RGBA;
    }
}

long tzl_gl_texture_planecount_for_format(long format)
{
    switch (format) {
        case GL_RED:
        case GL_GREEN:
        case GL_BLUE:
        case GL_ALPHA:
        case GL_LUMINANCE:
        case GL_DEPTH_COMPONENT:
            return 1;
        case GL_LUMINANCE_ALPHA:
            return 2;
        case GL_RGB:
        case GL_BGR:
            return 3;
        // Takes in GL_RGBA and GL_BGRA, and also GL_YCBCR_422_APPLE, where the four planes of a
        // cell hold two pixels.
        default:
            return 4;
    }
}

// The half types become float32, in line with tzl_gl_texture_get_datatype, which moves them as
// GL_FLOAT. An unknown type, auto included, becomes char.
symbol *tzl_gl_texture_matrix_type_for_type(symbol *type)
{
    const tzl_gl_texture_syms &s = S();
    if (type == s.long_) return s.long_;
    if (type == s.half || type == s.float_ || type == s.float16 || type == s.float32) return s.float32;
    return s.char_;
}

// Goes back from the data types tzl_gl_texture_get_datatype gives: all its byte and packed forms,
// such as GL_UNSIGNED_INT_8_8_8_8, end up as char.
symbol *tzl_gl_texture_matrix_type_for_gltype(long gltype)
{
    const tzl_gl_texture_syms &s = S();
    if (gltype == GL_FLOAT) return s.float32;
    if (gltype == GL_INT) return s.long_;
    return s.char_;
}

}  // extern "C"
