// Objects of the tests' own for the scene graph: a drawable class set up with the 3D-object
// base whose "ob3d_draw" writes its label into a log (and, with a GL context current,
// fills a rectangle of its colour in normalised device coordinates), a camera class
// that logs its viewport and erase steps, and plain objects for owners and lights.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/context/tzl_glcontext.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "orvane_glscenegraph_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace scenetest {

// One list is shared by every source file of the program that includes this header, and it keeps
// growing until a test clears it. Drawables, cameras and plain objects write to the same list, so
// the order of the entries is the order of the calls across all three kinds.
inline std::vector<std::string> &log()
{
    static std::vector<std::string> entries;
    return entries;
}

inline symbol *S(const char *s)
{
    return gensym(s);
}

inline atom sym_atom(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// The object header has to stay the first member, because the pointer from tzl_object_alloc is
// used both as the object and as this struct. The ob3d field is found through the offset that
// make_drawable_class hands to tzl_ob3d_setup.
struct Drawable {
    object ob;
    t_ob3d *ob3d;
    char label[16];
    float rgba[4];
    float rect[4];  // x0, y0, x1, y1 in normalised device coordinates
    long heard_closing;
    // The GL state the drawing sequence left for the drawable's own geometry.
    float seen_point_size;
    // The seen_ fields are written only by a draw with a GL context current; a draw without one
    // leaves them as they were.
    GLint seen_blend_dst;
    float seen_fog_density;
    float seen_shininess;
};

// Returns a reference so that make_drawable_class can fill the pointer in; it stays null until the
// class has been registered.
inline t_tzl_class *&drawable_class()
{
    static t_tzl_class *c = nullptr;
    return c;
}

inline void *drawable_new(long argc, atom *argv)
{
    auto *x = static_cast<Drawable *>(tzl_object_alloc(drawable_class()));
    if (!x) return nullptr;
    // The default rectangle runs from -1 to 1 on both axes, so a drawable fills the whole viewport
    // until rect() narrows it.
    const float whole[4] = {-1, -1, 1, 1};
    memcpy(x->rect, whole, sizeof whole);
    x->rgba[3] = 1;
    tzl_ob3d_new(x, argc > 0 ? atom_getsym(argv) : gensym(""));
    return x;
}

inline void drawable_free(Drawable *x)
{
    tzl_ob3d_free(x);
}

inline void *drawable_draw(Drawable *x)
{
    // Logged before the context check, so tests of the drawing order work without any GL.
    log().push_back(x->label);
    if (!tzl_gl_get_context()) return nullptr;
    // The state is read before anything below changes the GL, so the values are those in force
    // when the draw method was called.
    glGetFloatv(GL_POINT_SIZE, &x->seen_point_size);
    glGetIntegerv(GL_BLEND_DST, &x->seen_blend_dst);
    glGetFloatv(GL_FOG_DENSITY, &x->seen_fog_density);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &x->seen_shininess);
    // The drawable's own geometry, in device coordinates whatever the view.
    glMatrixMode(GL_PROJECTION);
    // With both matrices at identity the rectangle's numbers are device coordinates directly: {-1,
    // -1, 0, 1} covers the left half, which is columns 0 to 31 of a viewport 64 wide. Both stacks
    // are pushed so that the caller's matrices come back afterwards.
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Depth, blending, lighting and texture would each alter or hide the flat colour that the
    // tests compare. These four stay off after the return; only the matrices are restored.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4fv(x->rgba);
    glRectf(x->rect[0], x->rect[1], x->rect[2], x->rect[3]);
    // glPopMatrix works on the current matrix mode, so each stack has to be selected again before
    // its pop. The method ends in modelview mode.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return nullptr;
}

inline void *drawable_dest_closing(Drawable *x)
{
    // A count rather than a flag, so a test can tell one notice from a repeated one.
    ++x->heard_closing;
    return nullptr;
}

inline void make_drawable_class()
{
    if (drawable_class()) return;
    t_tzl_class *c = tzl_class_new("sg_test_drawable", reinterpret_cast<method>(drawable_new),
                                   reinterpret_cast<method>(drawable_free), (long)sizeof(Drawable),
                                   (long)TZL_NEW_ATOMS, 0L);
    ASSERT_NE(c, nullptr);
    tzl_class_addmethod(c, reinterpret_cast<method>(drawable_draw), "ob3d_draw", (long)TZL_METHOD_PRIVATE,
                        0L);
    tzl_class_addmethod(c, reinterpret_cast<method>(drawable_dest_closing), "dest_closing",
                        (long)TZL_METHOD_PRIVATE, 0L);
    ASSERT_NE(tzl_ob3d_setup(c, (long)offsetof(Drawable, ob3d), 0), nullptr);
    ASSERT_EQ(tzl_class_register(c), 0);
    // Stored last: if an assertion above fails, the function returns early, the pointer stays null
    // and the next call tries again.
    drawable_class() = c;
}

// A drawable of the test class drawing into a name, freed with the holder.
struct Client {
    Drawable *x = nullptr;
    explicit Client(const char *label, const char *drawto = nullptr, long layer = 0)
    {
        make_drawable_class();
        std::vector<atom> args;
        if (drawto) args.push_back(sym_atom(drawto));
        // Without a destination the count is 0 and data() may be null; drawable_new checks the
        // count before it reads the first atom.
        x = static_cast<Drawable *>(
            tzl_object_new(S("sg_test_drawable"), (void *)(long)args.size(), args.data()));
        EXPECT_NE(x, nullptr);
        if (!x) return;
        // Labels longer than 15 characters are cut to fit the field, and the log then shows the
        // short form.
        snprintf(x->label, sizeof x->label, "%s", label);
        if (layer) tzl_attr_setlong(x, S("layer"), layer);
    }
    ~Client() { release(); }
    // Lets a test free the drawable before the holder goes out of scope; clearing the pointer
    // makes a second call, or the destructor after it, do nothing.
    void release()
    {
        if (x) tzl_object_free(x);
        x = nullptr;
    }
    // Alpha is left alone and keeps the 1 set by drawable_new.
    void colour(float r, float g, float b) { x->rgba[0] = r, x->rgba[1] = g, x->rgba[2] = b; }
    void rect(float x0, float y0, float x1, float y1)
    {
        x->rect[0] = x0, x->rect[1] = y0, x->rect[2] = x1, x->rect[3] = y1;
    }
    t_ob3d *record() const { return x ? x->ob3d : nullptr; }
    // Two holders of the same pointer would free it twice.
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;
};

// A camera of the tests: a 3D object that is not drawn, with a pixel viewport of its own
// that its "set_viewport" applies and its "do_erase" clears with its colour.
struct Camera {
    object ob;
    t_ob3d *ob3d;
    char label[16];
    long viewport[4];
    // Only the first three values are used; camera_do_erase always passes 1 as the alpha.
    float erase[4];
};

inline t_tzl_class *&camera_class()
{
    static t_tzl_class *c = nullptr;
    return c;
}

inline void *camera_new(long, atom *)
{
    auto *x = static_cast<Camera *>(tzl_object_alloc(camera_class()));
    if (x) tzl_ob3d_new(x, gensym(""));
    return x;
}

inline void camera_free(Camera *x)
{
    tzl_ob3d_free(x);
}

inline void *camera_set_viewport(Camera *x)
{
    log().push_back(std::string("viewport ") + x->label);
    if (tzl_gl_get_context())
        glViewport((GLint)x->viewport[0], (GLint)x->viewport[1], (GLsizei)x->viewport[2],
                   (GLsizei)x->viewport[3]);
    return nullptr;
}

inline void *camera_do_erase(Camera *x)
{
    log().push_back(std::string("erase ") + x->label);
    if (!tzl_gl_get_context()) return nullptr;
    // glClear ignores the viewport but obeys the scissor box, so without it one camera's erase
    // would wipe the areas of the others too.
    glEnable(GL_SCISSOR_TEST);
    glScissor((GLint)x->viewport[0], (GLint)x->viewport[1], (GLsizei)x->viewport[2], (GLsizei)x->viewport[3]);
    glClearColor(x->erase[0], x->erase[1], x->erase[2], 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Left on, the scissor would clip whatever is drawn next to this camera's area.
    glDisable(GL_SCISSOR_TEST);
    return nullptr;
}

inline void *camera_within(Camera *x, void *px, void *py)
{
    const long cx = (long)(intptr_t)px, cy = (long)(intptr_t)py;
    const long *v = x->viewport;
    // The left and bottom edges belong to the viewport and the far edges don't: with {0, 0, 32,
    // 48}, x = 31 is inside and x = 32 is not. Two cameras side by side therefore never both claim
    // a pixel. The answer, 1 or 0, travels in the pointer-sized return value.
    return (void *)(intptr_t)(cx >= v[0] && cx < v[0] + v[2] && cy >= v[1] && cy < v[1] + v[3]);
}

inline void make_camera_class()
{
    if (camera_class()) return;
    t_tzl_class *c =
        tzl_class_new("sg_test_camera", reinterpret_cast<method>(camera_new),
                      reinterpret_cast<method>(camera_free), (long)sizeof(Camera), (long)TZL_NEW_ATOMS, 0L);
    ASSERT_NE(c, nullptr);
    const std::pair<method, const char *> methods[] = {
        {reinterpret_cast<method>(camera_set_viewport), "set_viewport"},
        {reinterpret_cast<method>(camera_do_erase), "do_erase"},
        {reinterpret_cast<method>(camera_within), "within_viewport"},
    };
    for (auto [fn, name] : methods) tzl_class_addmethod(c, fn, name, (long)TZL_METHOD_PRIVATE, 0L);
    // The class is flagged as not drawn and has no "ob3d_draw"; it takes part through the three
    // methods above.
    ASSERT_NE(tzl_ob3d_setup(c, (long)offsetof(Camera, ob3d), TZL_OB3D_HAS_CAMERA | TZL_OB3D_NOT_DRAWN),
              nullptr);
    ASSERT_EQ(tzl_class_register(c), 0);
    camera_class() = c;
}

struct TestCamera {
    Camera *x = nullptr;
    TestCamera(const char *label, long vx, long vy, long vw, long vh, long layer = 0)
    {
        make_camera_class();
        x = static_cast<Camera *>(tzl_object_new(S("sg_test_camera"), 0L, nullptr));
        EXPECT_NE(x, nullptr);
        if (!x) return;
        snprintf(x->label, sizeof x->label, "%s", label);
        x->viewport[0] = vx, x->viewport[1] = vy, x->viewport[2] = vw, x->viewport[3] = vh;
        if (layer) tzl_attr_setlong(x, S("layer"), layer);
    }
    ~TestCamera()
    {
        if (x) tzl_object_free(x);
    }
    void erase_colour(float r, float g, float b) { x->erase[0] = r, x->erase[1] = g, x->erase[2] = b; }
    TestCamera(const TestCamera &) = delete;
    TestCamera &operator=(const TestCamera &) = delete;
};

// A plain engine object (owners of other kinds, lights, materials, animators): its
// "update" writes its priority and the argument into the log, its "rebuild" its label.
struct Plain {
    object ob;
    long priority;
    symbol *type;
    char label[16];
};

inline void *plain_rebuild(Plain *x)
{
    log().push_back(std::string("rebuild ") + x->label);
    return nullptr;
}

inline void *plain_update(Plain *x, void *phase)
{
    // An object of priority 2 updated with the argument 1 logs "update 2:1".
    log().push_back("update " + std::to_string(x->priority) + ":" + std::to_string((long)(intptr_t)phase));
    return nullptr;
}

inline void *plain_new()
{
    // The class is built on the first call and shared by later ones. It has no constructor of its
    // own, so these objects come from this function rather than from a class name.
    static t_tzl_class *c = [] {
        t_tzl_class *k =
            tzl_class_new("sg_test_plain", nullptr, nullptr, (long)sizeof(Plain), (long)TZL_NEW_POINTERS, 0L);
        // The attributes point straight at the struct's fields, so a value that a test writes to
        // priority or type is what a lookup by attribute name reads.
        tzl_gl_add_offset_attr(k, {"priority", "long", 0, nullptr, nullptr, (long)offsetof(Plain, priority)});
        tzl_gl_add_offset_attr(k, {"type", "symbol", 0, nullptr, nullptr, (long)offsetof(Plain, type)});
        tzl_class_addmethod(k, reinterpret_cast<method>(plain_update), "update", (long)TZL_METHOD_PRIVATE,
                            0L);
        tzl_class_addmethod(k, reinterpret_cast<method>(plain_rebuild), "rebuild", (long)TZL_METHOD_PRIVATE,
                            0L);
        tzl_class_register(k);
        return k;
    }();
    return tzl_object_alloc(c);
}

}  // namespace scenetest
