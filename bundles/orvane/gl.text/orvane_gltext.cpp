// The 3D text object: its text from message arguments or a char matrix, its font made
// for the mode at the next draw after a change, the layout's settings passed on, flat
// text in screen pixels or scaled into the scene, and the glyph chunks of solid text
// collected for bounds and matrix output.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/gl.text/orvane_gltext_chunks.h"
#include "bundles/orvane/gl.text/orvane_gltext_internal.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

extern "C" {
void tzl_gl_object_error(void *obj, const char *format, ...) __attribute__((weak));
long tzl_ob3d_draw_chunk(void *ob3d, tzl_glchunk *chunk) __attribute__((weak));
}

namespace tzl_gltext {

// What the glyphs of the object's font ask of it.
class TextOwner : public GlyphOwner {
public:
    explicit TextOwner(t_tzl_gl_text *x) : x_(x) {}
    bool wants_chunks() override { return x_->ob3d && (x_->ob3d->matrixoutput || x_->ob3d->boundcalc); }
    bool draws_glyphs() override { return !(x_->ob3d && x_->ob3d->matrixoutput); }
    void addchunks(tzl_glchunk *chain, double px, double py) override
    {
        tzl_gl_text_addchunks(x_, chain, px, py);
    }

private:
    t_tzl_gl_text *x_;
};

}  // namespace tzl_gltext

namespace {

using tzl_gltext::FontKind;

t_tzl_class *g_text_class = nullptr;

symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

void text_error(t_tzl_gl_text *x, const char *format, ...) __attribute__((format(printf, 2, 3)));
void text_error(t_tzl_gl_text *x, const char *format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (tzl_gl_object_error)
        tzl_gl_object_error(x, "%s", text);
    else
        object_error(reinterpret_cast<object *>(x), "%s", text);
}

enum Dirty { kLayout = 1, kFont = 2, kBoth = 3 };

void mark(t_tzl_gl_text *x, int dirty)
{
    if (dirty & kLayout) x->layout_dirty = 1;
    if (dirty & kFont) x->font_dirty = 1;
}

bool read_atom(long &field, atom *a)
{
    const long v = atom_getlong(a);
    if (v == field) return false;
    field = v;
    return true;
}
bool read_atom(float &field, atom *a)
{
    const float v = (float)atom_getfloat(a);
    if (v == field) return false;
    field = v;
    return true;
}
bool read_atom(symbol *&field, atom *a)
{
    symbol *v = atom_getsym(a);
    if (v == field) return false;
    field = v;
    return true;
}

// A setter that stores the value and raises the dirty flags when it changed.
template <auto Member, int D>
ruv_err set_field(t_tzl_gl_text *x, void *, long ac, atom *av)
{
    if (!x || ac < 1 || !av) return 0;
    if (read_atom(x->*Member, av)) mark(x, D);
    return 0;
}

void destroy_font(t_tzl_gl_text *x)
{
    delete x->layout;
    x->layout = nullptr;
    delete x->font;
    x->font = nullptr;
}

void set_text_ptr_into_matrix(t_tzl_gl_text *x);

ruv_err set_plane(t_tzl_gl_text *x, void *, long ac, atom *av)
{
    if (!x || ac < 1 || !av) return 0;
    if (!read_atom(x->plane, av)) return 0;
    if (x->matrix_text) {
        set_text_ptr_into_matrix(x);
        mark(x, kBoth);
    }
    return 0;
}

FTGL::TextAlignment alignment(long align)
{
    switch (align) {
        case 1:
            return FTGL::ALIGN_CENTER;
        case 2:
            return FTGL::ALIGN_RIGHT;
        case 3:
            return FTGL::ALIGN_JUSTIFY;
        default:
            return FTGL::ALIGN_LEFT;
    }
}

ruv_err set_align(t_tzl_gl_text *x, void *, long ac, atom *av)
{
    if (!x || ac < 1 || !av) return 0;
    if (!read_atom(x->align, av)) return 0;
    if (x->layout) x->layout->SetAlignment(alignment(x->align));
    mark(x, kLayout);
    return 0;
}

// ---- The text ----

// Appends as much of `piece` as fits.
void put(t_tzl_gl_text *x, const char *piece)
{
    const size_t used = strlen(x->text_buffer), room = TZL_GL_TEXT_BUFFER_SIZE - 1 - used;
    const size_t n = std::min(room, strlen(piece));
    memcpy(x->text_buffer + used, piece, n);
    x->text_buffer[used + n] = 0;
}

void text_from_buffer(t_tzl_gl_text *x)
{
    x->matrix_text = 0;
    x->text = x->text_buffer;
    x->columns = (int32_t)strlen(x->text_buffer);
    x->rows = 1;
    x->column_stride = 1;
    x->row_stride = 0;
}

}  // namespace

void tzl_gl_text_doappend(t_tzl_gl_text *x, long argc, atom *argv)
{
    x->floatplaces = std::clamp(x->floatplaces, 0L, 32L);
    const long n = std::min<long>(std::max(argc, 0L), TZL_GL_TEXT_MAX_ARGS);
    char piece[2048];
    for (long i = 0; i < n && argv; ++i) {
        const atom *a = argv + i;
        piece[0] = 0;
        switch (atom_gettype(a)) {
            case atomtype_long:
                snprintf(piece, sizeof piece, "%ld", (long)atom_getlong(a));
                break;
            case atomtype_float: {
                char format[16];
                snprintf(format, sizeof format, "%%.%ldlf", x->floatplaces);
                snprintf(piece, sizeof piece, format, atom_getfloat(a));
                if (x->floatchomp && strchr(piece, '.')) {
                    size_t len = strlen(piece);
                    while (len > 0 && piece[len - 1] == '0') piece[--len] = 0;
                }
                break;
            }
            case atomtype_sym: {
                symbol *s = atom_getsym(a);
                snprintf(piece, sizeof piece, "%s", s && s->name ? s->name : "");
                break;
            }
            default:
                break;
        }
        put(x, piece);
        if (i + 1 < n) put(x, " ");
    }
    text_from_buffer(x);
}

long tzl_gl_text_text(t_tzl_gl_text *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    x->text_buffer[0] = 0;
    if (argc < 1 || !argv || (atom_gettype(argv) == atomtype_sym && atom_getsym(argv) == S(""))) {
        put(x, " ");
        text_from_buffer(x);
    } else {
        tzl_gl_text_doappend(x, argc, argv);
    }
    mark(x, kLayout);
    return 0;
}

long tzl_gl_text_append(t_tzl_gl_text *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (x->text_buffer[0]) put(x, " ");
    tzl_gl_text_doappend(x, argc, argv);
    mark(x, kLayout);
    return 0;
}

namespace {

long text_font(t_tzl_gl_text *x, symbol *, long argc, atom *argv)
{
    if (!x || argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) return 0;
    x->fontname = atom_getsym(argv);
    mark(x, kBoth);
    return 0;
}

long text_size(t_tzl_gl_text *x, symbol *, long argc, atom *argv)
{
    if (!x || argc < 1 || !argv) return 0;
    x->fontsize = std::max(1L, (long)atom_getlong(argv));
    mark(x, kBoth);
    return 0;
}

long text_face(t_tzl_gl_text *x, symbol *, long argc, atom *argv)
{
    if (!x) return 0;
    x->slant = x->weight = 0;
    for (long i = 0; i < argc && argv; ++i) {
        if (atom_gettype(argv + i) != atomtype_sym) continue;
        symbol *w = atom_getsym(argv + i);
        if (w == S("bold")) x->weight = 1;
        if (w == S("italic")) x->slant = 1;
    }
    mark(x, kBoth);
    return 0;
}

// The lines of the char matrix copy, from the chosen plane of each cell.
void set_text_ptr_into_matrix(t_tzl_gl_text *x)
{
    x->matrix_text = 1;
    const t_tzl_matrix_info &info = x->matrix_info;
    const long columns = std::min<long>(info.dimcount > 0 ? info.dim[0] : 0, 1024);
    // A matrix without planes or cells gives no lines.
    const long rows =
        info.planecount < 1 || columns < 1 ? 0 : std::min<long>(info.dimcount > 1 ? info.dim[1] : 1, 1024);
    const long plane = std::max(0L, std::min(x->plane, info.planecount - 1));
    const long size = rows + columns * rows + 1;
    char *buffer = static_cast<char *>(sysmem_newptrclear(size));
    if (!buffer) return;
    if (x->line_buffer) sysmem_freeptr(x->line_buffer);
    x->line_buffer = buffer;
    x->line_buffer_size = size;
    char *out = buffer;
    for (long r = 0; r < rows && x->matrix_data; ++r) {
        const char *row = x->matrix_data + r * (info.dimcount > 1 ? info.dimstride[1] : 0);
        long len = 0;
        for (; len < columns; ++len) {
            const char c = row[len * info.dimstride[0] + plane];
            if (!c) break;
            out[len] = c;
        }
        while (len > 0 && (out[len - 1] == ' ' || (out[len - 1] >= '\t' && out[len - 1] <= '\r'))) --len;
        out += len;
        *out++ = r + 1 < rows ? '\n' : 0;
    }
    x->text = x->line_buffer;
    x->columns = (int32_t)columns;
    x->rows = (int32_t)rows;
    x->column_stride = (int32_t)info.dimstride[0];
    x->row_stride = (int32_t)(info.dimcount > 1 ? info.dimstride[1] : 0);
}

}  // namespace

long tzl_gl_text_tzl_matrix(t_tzl_gl_text *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    symbol *name = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S("");
    if (name == S("")) return TZL_ERR_GENERIC;
    void *m = tzl_object_findregistered(name);
    if (!m || tzl_object_classname(m) != S("tzl_matrix")) {
        text_error(x, "tzl.gl.text: couldn't get matrix object %s.", name->name);
        return TZL_ERR_GENERIC;
    }
    // Read aside: the lines of the copy stay as they are until the new text is in.
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    tzl_object_method(m, S("getinfo"), &info);
    if (info.type != S("char")) {
        text_error(x, "tzl.gl.text: please give me matrices of type char.");
        return TZL_ERR_GENERIC;
    }
    if (!x->matrix_copy) {
        x->matrix_copy = tzl_object_new(S("tzl_matrix"), &info);
        if (!x->matrix_copy) {
            text_error(x, "tzl.gl.text: could not allocate matrix.");
            return TZL_ERR_GENERIC;
        }
    }
    if (tzl_object_method(x->matrix_copy, S("setinfo"), &info)) {
        text_error(x, "tzl.gl.text: could not set matrix info.");
        return TZL_ERR_GENERIC;
    }
    tzl_object_method(x->matrix_copy, S("frommatrix"), m, nullptr);
    t_tzl_matrix_info copied;
    tzl_matrix_info_default(&copied);
    char *data = nullptr;
    tzl_object_method(x->matrix_copy, S("getinfo"), &copied);
    tzl_object_method(x->matrix_copy, S("getdata"), &data);
    if (!data) {
        text_error(x, "tzl.gl.text: null data ptr for matrix.");
        // The copy no longer holds the lines of the text shown.
        if (x->matrix_text) {
            x->text_buffer[0] = 0;
            text_from_buffer(x);
        }
        return TZL_ERR_GENERIC;
    }
    x->matrix_info = copied;
    x->matrix_data = data;
    set_text_ptr_into_matrix(x);
    mark(x, kLayout);
    return 0;
}

long tzl_gl_text_newftglfont(t_tzl_gl_text *x)
{
    destroy_font(x);
#ifdef TZL_GL_SKETCH_CORE
    // The sketch draws texture-font text alone: its build makes no other font.
    if (x->mode != S("2d")) return 0;
#endif
    tzl_gltext::FontRequest request;
    const bool known = x->mode == S("2d") || x->mode == S("3d") || x->mode == S("outline");
    request.kind = x->mode == S("3d")        ? FontKind::extrude
                   : x->mode == S("outline") ? FontKind::outline
                                             : FontKind::texture;
    request.family = x->fontname && x->fontname->name ? x->fontname->name : "";
    request.slant = x->slant;
    request.weight = x->weight;
    request.precision = x->precision;
    request.owner = x->owner;
    x->font = known ? tzl_gltext::make_font(request) : nullptr;
    if (!x->font) {
        text_error(x, "tzl.gl.text: error creating font");
        return TZL_ERR_GENERIC;
    }
    FTFont &font = x->font->font();
    long size = 1;
    if (request.kind == FontKind::texture) {
        size = std::clamp(x->fontsize, 1L, (long)TZL_GL_TEXT_MAX_FONTSIZE);
        if (size != x->fontsize)
            text_error(x, "tzl.gl.text: font size %ld is too large, drawing at %ld", x->fontsize, size);
    }
    font.FaceSize((unsigned)size, 72);
    font.Depth(x->depth);
    font.CharMap(ft_encoding_unicode);
    font.UseDisplayList(x->displaylists != 0);
    x->layout = new (std::nothrow) FTSimpleLayout;
    if (!x->layout) {
        destroy_font(x);
        text_error(x, "tzl.gl.text: error creating font");
        return TZL_ERR_GENERIC;
    }
    x->layout->SetFont(&font);
    x->layout_dirty = 1;
    return 0;
}

void tzl_gl_text_addchunks(t_tzl_gl_text *x, tzl_glchunk *chain, double pen_x, double pen_y)
{
    if (!x || !chain) return;
    // The glyph's chain copied, moved to the pen and flattened, in one pass.
    const float by[3] = {(float)pen_x, (float)pen_y, 0};
    tzl_glchunk *flat = tzl_gltext::glchunk_flat_copy(chain, by);
    if (!flat) return;
    tzl_glchunk **end = &x->chunks;
    while (*end) end = &(*end)->next;
    *end = flat;
}

namespace {

struct Projection {
    bool projection = false;
    bool modelview = false;
};

Projection setup_2d_projection(t_tzl_gl_text *x)
{
    Projection p;
    if (x->screenmode) {
        long dim[2] = {0, 0};
        if (tzl_attr_getlong_array(x, S("dest_dim"), 2, dim) >= 2 && dim[0] > 0 && dim[1] > 0) {
            double ax = 0, ay = 0;
            if (x->screen_override_count > 0 && x->screen_override[0] >= 0) {
                ax = x->screen_override[0];
                ay = x->screen_override_count > 1 ? x->screen_override[1] : 0;
            } else {
                float world[3] = {0, 0, 0}, screen[3] = {0, 0, 0};
                if (tzl_ob3d_world_to_screen(x, world, screen)) {
                    // Without the drawable's conversion: the origin through the current matrices.
                    GLdouble mv[16], pr[16], wx = 0, wy = 0, wz = 0;
                    GLint vp[4];
                    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
                    glGetDoublev(GL_PROJECTION_MATRIX, pr);
                    glGetIntegerv(GL_VIEWPORT, vp);
                    if (gluProject(0, 0, 0, mv, pr, vp, &wx, &wy, &wz) == GL_TRUE) {
                        screen[0] = float(wx);
                        screen[1] = float(double(dim[1]) - wy);
                    }
                }
                ax = screen[0];
                ay = screen[1];
            }
            ay = double(dim[1]) - ay;
            float rotate[4] = {0, 0, 0, 1}, scale[3] = {1, 1, 1};
            tzl_attr_getfloat_array(x, S("rotate"), 4, rotate);
            tzl_attr_getfloat_array(x, S("scale"), 3, scale);
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            glOrtho(0, (double)dim[0], 0, (double)dim[1], -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            glTranslated(std::trunc(ax), std::trunc(ay), 0);
            glRotatef(rotate[0], 0, 0, 1);
            glScalef(scale[0], scale[1], 1);
            p.projection = p.modelview = true;
        }
    } else {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glScalef(0.005f, 0.005f, 0.005f);
        p.modelview = true;
    }
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    return p;
}

void breakdown_2d_projection(const Projection &p)
{
    if (p.projection) {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
    }
    if (p.modelview) {
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    glDisable(GL_TEXTURE_2D);
}

}  // namespace

tzl_glchunk *tzl_gl_text_render(t_tzl_gl_text *x, long *err)
{
    *err = 0;
    if (x->font_dirty) {
        if (tzl_gl_text_newftglfont(x)) {
            *err = TZL_ERR_GENERIC;
            return nullptr;
        }
        x->font_dirty = 0;
    }
    if (x->font && x->layout && x->layout_dirty) {
        x->layout->SetAlignment(alignment(x->align));
        x->font->set_tracking(std::max(0.0f, x->tracking));
        x->layout->SetLineSpacing(x->leadscale);
        x->layout->SetLineLength(x->line_length > 0 ? x->line_length
                                                    : x->font->font().Advance(x->text ? x->text : "") + 1);
        if (x->ob3d) x->ob3d->boundcalc = 1;
    }
    const bool flat = x->mode == S("2d");
    Projection p;
    if (flat) p = setup_2d_projection(x);
    if (x->font && x->text && x->layout)
        x->layout->Render(x->text, -1, FTPoint(), x->depth == 0 ? FTGL::RENDER_FRONT : FTGL::RENDER_ALL);
    if (flat) breakdown_2d_projection(p);
    tzl_glchunk *chain = x->chunks;
    x->chunks = nullptr;
    return chain;
}

long tzl_gl_text_draw(t_tzl_gl_text *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    long err = 0;
    tzl_glchunk *chain = tzl_gl_text_render(x, &err);
    if (err) return err;
    if (x->layout_dirty) {
        tzl_object_method(x, S("calcbounds"), chain, nullptr);
        if (x->ob3d) x->ob3d->boundcalc = 0;
        x->layout_dirty = 0;
    }
    if (x->ob3d && x->ob3d->matrixoutput && chain && tzl_ob3d_draw_chunk) tzl_ob3d_draw_chunk(x->ob3d, chain);
    tzl_glchunk_delete(chain);
    return 0;
}

namespace {

long text_dest_changed(t_tzl_gl_text *x)
{
    mark(x, kBoth);
    destroy_font(x);
    return 0;
}

long text_dest_closing(t_tzl_gl_text *x)
{
    mark(x, kFont);
    destroy_font(x);
    return 0;
}

long text_addchunks(t_tzl_gl_text *x, tzl_glchunk *chain, double *pen)
{
    if (pen) tzl_gl_text_addchunks(x, chain, pen[0], pen[1]);
    return 0;
}

void text_free(t_tzl_gl_text *x)
{
    destroy_font(x);
    delete x->owner;
    tzl_glchunk_delete(x->chunks);
    if (x->text_buffer) tzl_freebytes(x->text_buffer, TZL_GL_TEXT_BUFFER_SIZE);
    if (x->line_buffer) sysmem_freeptr(x->line_buffer);
    if (x->matrix_copy) tzl_object_free(x->matrix_copy);
    tzl_ob3d_free(x);
}

void *text_new(long argc, atom *argv)
{
    auto *x = static_cast<t_tzl_gl_text *>(tzl_object_alloc(g_text_class));
    if (!x) return nullptr;
    x->text_buffer = static_cast<char *>(tzl_getbytes(TZL_GL_TEXT_BUFFER_SIZE));
    x->line_buffer = static_cast<char *>(sysmem_newptrclear(TZL_GL_TEXT_BUFFER_SIZE));
    x->owner = new (std::nothrow) tzl_gltext::TextOwner(x);
    if (!x->text_buffer || !x->line_buffer || !x->owner) {
        if (x->text_buffer) tzl_freebytes(x->text_buffer, TZL_GL_TEXT_BUFFER_SIZE);
        if (x->line_buffer) sysmem_freeptr(x->line_buffer);
        delete x->owner;
        x->text_buffer = x->line_buffer = nullptr;
        x->owner = nullptr;
        tzl_object_free(x);
        return nullptr;
    }
    x->line_buffer_size = TZL_GL_TEXT_BUFFER_SIZE;
    x->text_buffer[0] = 0;
    x->mode = S("2d");
    x->screenmode = 1;
    x->fontname = S("Helvetica");
    x->displaylists = 1;
    x->leadscale = 1;
    x->tracking = 1;
    x->layout_dirty = x->font_dirty = 1;
    x->precision = 1;
    x->floatchomp = 1;
    x->floatplaces = 6;
    x->line_length = -1;
    x->fontsize = 9;
    tzl_matrix_info_default(&x->matrix_info);
    x->screen_override[0] = x->screen_override[1] = x->screen_override[2] = -1;
    x->screen_override_count = 3;
    text_from_buffer(x);
    tzl_ob3d_new(x, argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S(""));
    tzl_gl_text_newftglfont(x);
    return x;
}

}  // namespace

extern "C" long tzl_gl_text_init(void)
{
    if (g_text_class) return 0;
    g_text_class = tzl_class_new("tzl_gl_text", M(text_new), M(text_free), (long)sizeof(t_tzl_gl_text),
                                 (long)TZL_NEW_ATOMS, 0L);
    if (!g_text_class) return -1;
    using X = t_tzl_gl_text;
    const long user = TZL_ATTR_DEFER_SET | TZL_ATTR_DEFER_GET;
    const tzl_gl_attr_entry attrs[] = {
        {"mode", "symbol", user, nullptr, M(set_field<&X::mode, kBoth>), offsetof(X, mode)},
        {"screenmode", "long", user, nullptr, nullptr, offsetof(X, screenmode)},
        {"fontsize", "long", user, nullptr, M(set_field<&X::fontsize, kBoth>), offsetof(X, fontsize)},
        {"fontname", "symbol", user, nullptr, M(set_field<&X::fontname, kBoth>), offsetof(X, fontname)},
        {"plane", "long", user, nullptr, M(set_plane), offsetof(X, plane)},
        {"align", "long", user, nullptr, M(set_align), offsetof(X, align)},
        {"leadscale", "float32", user, nullptr, M(set_field<&X::leadscale, kLayout>), offsetof(X, leadscale)},
        {"tracking", "float32", user, nullptr, M(set_field<&X::tracking, kLayout>), offsetof(X, tracking)},
        {"depth", "float32", user, nullptr, M(set_field<&X::depth, kBoth>), offsetof(X, depth)},
        {"precision", "float32", user, nullptr, M(set_field<&X::precision, kBoth>), offsetof(X, precision)},
        {"floatchomp", "long", user, nullptr, nullptr, offsetof(X, floatchomp)},
        {"floatplaces", "long", user, nullptr, nullptr, offsetof(X, floatplaces)},
        {"slant", "long", user, nullptr, M(set_field<&X::slant, kBoth>), offsetof(X, slant)},
        {"weight", "long", user, nullptr, M(set_field<&X::weight, kBoth>), offsetof(X, weight)},
        {"line_length", "float32", user, nullptr, M(set_field<&X::line_length, kLayout>),
         offsetof(X, line_length)},
        {"screen_override", "float32", TZL_ATTR_DEFER_GET, nullptr, nullptr, offsetof(X, screen_override), 3,
         offsetof(X, screen_override_count)},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(g_text_class, a);
    const tzl_gl_attr_label labels[] = {
        {"mode", "Mode", "enum", "2d 3d outline"},
        {"screenmode", "Screen Mode", "onoff"},
        {"fontsize", "Font Size"},
        {"fontname", "Font Name"},
        {"plane", "Plane"},
        {"align", "Align", "enumindex", "left center right justify"},
        {"leadscale", "Leading Scale"},
        {"tracking", "Tracking"},
        {"depth", "Depth"},
        {"precision", "Precision"},
        {"floatchomp", "Float Chomp"},
        {"floatplaces", "Float Places"},
        {"slant", "Slant", "enumindex", "normal italic"},
        {"weight", "Weight", "enumindex", "normal bold"},
        {"line_length", "Line Length"},
    };
    tzl_gl_add_attr_labels(g_text_class, labels);
    const tzl_gl_method_entry messages[] = {
        {M(tzl_gl_text_text), "text"},
        {M(tzl_gl_text_append), "append"},
        {M(text_font), "font"},
        {M(text_size), "size"},
        {M(text_face), "face"},
        {M(text_face), "style"},
        {M(tzl_gl_text_tzl_matrix), "tzl_matrix"},
    };
    tzl_gl_add_methods(g_text_class, messages, TZL_METHOD_DEFER_LOW);
    const tzl_gl_method_entry privates[] = {
        {M(tzl_gl_text_draw), "ob3d_draw"},
        {M(text_dest_changed), "dest_changed"},
        {M(text_dest_closing), "dest_closing"},
        {M(text_addchunks), "addchunks"},
    };
    tzl_gl_add_methods(g_text_class, privates, TZL_METHOD_PRIVATE);
    if (!tzl_ob3d_setup(g_text_class, (long)offsetof(X, ob3d), 0)) return -1;
    tzl_class_register(g_text_class);
    return 0;
}
