// The context view drawing on this server: the root shared context and its shared
// table, views without a drawable that reshape, set viewports and describe themselves,
// the step-down of features no configuration has, and matrices drawn into offscreen,
// read back upright.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bundles/orvane/textures/tzl_gltextures.h"
#include "console_capture.h"
#include "orvane_view_test_support.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"

using namespace viewtest;

namespace {

// Reads the viewport of whichever context is current, so a test must have one current before
// calling it. The array starts at -1, a width no viewport can have, so a query that writes nothing
// cannot match an expected row.
std::vector<int> viewport()
{
    GLint vp[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, vp);
    return {vp[0], vp[1], vp[2], vp[3]};
}

TEST(GuiGlView, RootSharedContextIsMadeOnceAndSharedViewsEnterItsTable)
{
    ConsoleCapture console;
    // Asking for the root a second time must hand back the same object, and the plain lookup must
    // agree with it. The root has no target of its own, yet it owns a context.
    tzl_gl_context_view *root = tzl_gl_context_view_create_root_shared_context();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->view_context, nullptr);
    EXPECT_EQ(root->view_target_kind, TZL_GL_TARGET_NONE);
    EXPECT_EQ(tzl_gl_context_view_create_root_shared_context(), root);
    EXPECT_EQ(tzl_gl_context_view_root_shared_context(), root);
    {
        BareView shared("viewtest_shared");
        BareView alone;
        // The flag is cleared and a name given before creation, so its absence from the table
        // below comes from not being shared and not from lacking a name.
        alone.v->shared = 0;
        tzl_attr_setsym(alone.v, S("name"), S("viewtest_alone"));
        ASSERT_EQ(tzl_gl_context_view_create(shared.v), 0);
        ASSERT_EQ(tzl_gl_context_view_create(alone.v), 0);
        ASSERT_NE(shared.v->view_context, nullptr);
        atom_long value = 0;
        // The lookup returns 0 when the key is found and nonzero when it is not, so EXPECT_EQ
        // against 0 means present and EXPECT_NE means absent.
        EXPECT_EQ(hashtab_lookuplong(root->shared_table, S("viewtest_shared"), &value), 0);
        EXPECT_EQ(value, 1);
        EXPECT_NE(hashtab_lookuplong(root->shared_table, S("viewtest_alone"), &value), 0);

        // A shared view's root scene graph named in the table shares with another.
        clear_graphs();
        add_graph("viewtest_shared");
        add_graph("viewtest_other");
        // The order of the arguments matters: the first name has to be in the shared table. Only
        // viewtest_shared is there, so the same pair swapped round gives 0, and so does
        // viewtest_alone.
        EXPECT_EQ(tzl_gl_context_view_are_shared(S("viewtest_shared"), S("viewtest_other")), 1);
        EXPECT_EQ(tzl_gl_context_view_are_shared(S("viewtest_other"), S("viewtest_shared")), 0);
        EXPECT_EQ(tzl_gl_context_view_are_shared(S("viewtest_alone"), S("viewtest_other")), 0);
        clear_graphs();

        // Its destruction takes the name out again.
        EXPECT_EQ(tzl_object_method(shared.v, S("destroy")), nullptr);
        // The destroy message drops the context but not the view object, which is why its fields
        // can still be read here.
        EXPECT_EQ(shared.v->view_context, nullptr);
        EXPECT_NE(hashtab_lookuplong(root->shared_table, S("viewtest_shared"), &value), 0);
    }
    // The loop also passes on an empty console, as happens when an earlier test in the same
    // process already made the root. It fails only on a line with some other text.
    for (const std::string &text : console.texts())
        EXPECT_EQ(text, "tzl.gl.context: using software renderer.");
}

// Calls reshape from inside the reshape notification. Without a guard in the view this would
// recurse or add further entries to what the listener hears. The listener's context must hold the
// view, as it is cast without a check.
void reshape_again(Listener *self, symbol *msg)
{
    if (msg == S("reshape")) tzl_gl_context_view_reshape(static_cast<tzl_gl_context_view *>(self->context));
}

TEST(GuiGlView, ReshapeSetsTheScaledViewportOnceAndDoesNotReenter)
{
    BareView view("viewtest_reshape");
    Listener listener(S("viewtest_reshape"));
    listener.context = view.v;
    listener.on_message = reshape_again;
    ASSERT_EQ(tzl_gl_context_view_create(view.v), 0);
    // Counting starts after creation, so the entries compared at the end belong to the three
    // frames of the table alone.
    listener.heard.clear();

    // Each row gives x, y, width and height before scaling, and the viewport expected after it. In
    // the second row 3, 5, 17 and 11 times 1.5 are 4.5, 7.5, 25.5 and 16.5, which become 4, 7, 25
    // and 16; rounding to nearest would give 26 for the width.
    struct {
        long frame[4];
        long allow;
        float scale;
        std::vector<int> expected;
    } const table[] = {
        {{0, 0, 64, 32}, 0, 1.0f, {0, 0, 64, 32}},
        {{3, 5, 17, 11}, 1, 1.5f, {4, 7, 25, 16}},  // each product truncated
        {{1, 2, 30, 20}, 1, 2.0f, {2, 4, 60, 40}},
    };
    for (const auto &row : table) {
        view.v->allow_hi_res = row.allow;
        // A count of 1 with a null atom pointer has to be tolerated. The valid atom set right
        // after it gives the factor that the row expects.
        tzl_gl_context_view_setscalefactor(view.v, nullptr, 1, nullptr);
        atom scale;
        atom_setfloat(&scale, row.scale);
        tzl_gl_context_view_setscalefactor(view.v, nullptr, 1, &scale);
        EXPECT_EQ(tzl_object_method(view.v, S("set_frame"), row.frame), nullptr);
        EXPECT_EQ(viewport(), row.expected);
        EXPECT_EQ(view.v->view_valid, 1);
    }
    // One entry per row: the nested call made by reshape_again adds nothing.
    EXPECT_EQ(listener.heard, std::vector<std::string>(3, "reshape"));
    // The error code comes back in the pointer that the method call returns, hence the cast to
    // long.
    EXPECT_EQ((long)tzl_object_method(view.v, S("set_frame"), nullptr), TZL_ERR_INVALID_PTR);
}

TEST(GuiGlView, ViewportsForCamerasScaleAboveOneAndAddThePwindowOffset)
{
    BareView view;
    ASSERT_EQ(tzl_gl_context_view_create(view.v), 0);
    Target *pwindow = new_pwindow();
    pwindow->vpoffset[0] = 10;
    pwindow->vpoffset[1] = 20;
    pwindow->vpoffset_count = 2;
    // A factor of 0.5 leaves the numbers alone, since only factors above one scale. The pwindow
    // offset is added before scaling: with factor 2, x is (1 + 10) * 2 = 22 and y is (2 + 20) * 2
    // = 44, while the size is only doubled.
    struct {
        float scale;
        bool pwindow;
        std::vector<int> expected;
    } const table[] = {
        {1.0f, false, {1, 2, 30, 40}},  {0.5f, false, {1, 2, 30, 40}},  {2.0f, false, {2, 4, 60, 80}},
        {1.0f, true, {11, 22, 30, 40}}, {2.0f, true, {22, 44, 60, 80}},
    };
    for (const auto &row : table) {
        // The fields are written directly, without the setter or attach, so set_viewport is the
        // only call that can change the GL viewport. Target and kind have to be changed as a pair.
        view.v->scalefactor = row.scale;
        view.v->view_target = row.pwindow ? pwindow : nullptr;
        view.v->view_target_kind = row.pwindow ? TZL_GL_TARGET_PWINDOW : TZL_GL_TARGET_NONE;
        EXPECT_EQ(tzl_gl_context_view_set_viewport(view.v, 1, 2, 30, 40), 0);
        EXPECT_EQ(viewport(), row.expected) << row.scale << " " << row.pwindow;
    }
    // The view outlives the pwindow here, so it has to let go of the pointer before the pwindow is
    // freed.
    view.v->view_target = nullptr;
    view.v->view_target_kind = TZL_GL_TARGET_NONE;
    free_target(pwindow);
}

TEST(GuiGlView, DescriptionNamesTheTargetAndTheContext)
{
    BareView view("viewtest_describe");
    dictionary *before = dictionary_new();
    tzl_object_method(view.v, S("describe"), before);
    symbol *target = nullptr;
    EXPECT_EQ(dictionary_getsym(before, S("targettype"), &target), 0);
    EXPECT_EQ(target, S("< NONE >"));
    object *context = nullptr;
    // A view that has not been created yet describes itself without a context entry, so the lookup
    // fails. After creation the same key must be found.
    EXPECT_NE(dictionary_getdictionary(before, S("context"), &context), 0);
    object_free(before);

    ASSERT_EQ(tzl_gl_context_view_create(view.v), 0);
    dictionary *d = dictionary_new();
    tzl_object_method(view.v, S("describe"), d);
    struct {
        const char *key;
        atom_long value;
    } const longs[] = {{"sync", 1},         {"stereo", 0}, {"depthbuffer", 1},
                       {"doublebuffer", 1}, {"fsaa", 0},   {"idlemouse", 0}};
    for (const auto &row : longs) {
        // Starts at -1, which no row expects, so a key that is missing cannot pass as a 0.
        atom_long value = -1;
        EXPECT_EQ(dictionary_getlong(d, S(row.key), &value), 0) << row.key;
        EXPECT_EQ(value, row.value) << row.key;
    }
    symbol *name = nullptr;
    dictionary_getsym(d, S("name"), &name);
    EXPECT_EQ(name, S("viewtest_describe"));
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("rect"), &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getlong(av + 2), 320);
    ASSERT_EQ(dictionary_getdictionary(d, S("context"), &context), 0);
    // The nested dictionary is handed back as a plain object and needs the cast before its keys
    // can be read. It is read while d is alive, and only d is freed here.
    auto *inner = reinterpret_cast<dictionary *>(context);
    for (const char *key : {"extensions", "vendor", "renderer", "version", "glsl_version"}) {
        symbol *value = nullptr;
        EXPECT_EQ(dictionary_getsym(inner, S(key), &value), 0) << key;
        // Stops the test before a null symbol is dereferenced on the next line.
        ASSERT_NE(value, nullptr);
        EXPECT_STRNE(value->name, "") << key;
    }
    symbol *renderer = nullptr;
    dictionary_getsym(inner, S("renderer"), &renderer);
    // Ties the test to Mesa's software rasterizer: on a machine with a hardware renderer this line
    // fails although the view works.
    EXPECT_NE(std::string(renderer->name).find("llvmpipe"), std::string::npos);
    object_free(d);
}

TEST(GuiGlView, FeaturesNoConfigurationHasAreDroppedInOrder)
{
    ConsoleCapture console;
    BareView view(nullptr, 1, 1);
    ASSERT_EQ(tzl_gl_context_view_create(view.v), 0);
    ASSERT_NE(view.v->view_context, nullptr);
    std::vector<std::string> warnings;
    // Searching backwards from position 0 makes this a prefix test, so other console lines, such
    // as the one about the software renderer, are left out of the comparison.
    for (const std::string &text : console.texts())
        if (text.rfind("warning:", 0) == 0) warnings.push_back(text);
    // Two failures and then success: stereo is dropped first and fsaa second, and the third
    // attempt works. Depth and double buffering are therefore still in place, which the GL queries
    // below confirm.
    EXPECT_EQ(warnings, (std::vector<std::string>{"warning: couldn't create context, trying without stereo",
                                                  "warning: couldn't create context, trying without fsaa"}));
    GLint depth = 0;
    GLboolean doubled = GL_FALSE;
    // These queries go to the current context, so they rely on creation leaving the new one
    // current.
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubled);
    EXPECT_GT(depth, 0);
    EXPECT_TRUE(doubled);
    EXPECT_EQ(view.v->context_flags, 1 | 2 | 4);
    EXPECT_EQ(view.v->stereo, 1);  // the attributes keep their values
    EXPECT_EQ(view.v->fsaa, 1);
    // The view stays dirty while its context lacks what the attributes ask.
    EXPECT_EQ(view.v->view_dirty, 0);
    // The update compares the attributes with the context. Stereo and fsaa are still 1 but the
    // context has neither, so the flag goes from 0 to 1.
    EXPECT_EQ(tzl_object_method(view.v, S("update")), nullptr);
    EXPECT_EQ(view.v->view_dirty, 1);
    view.v->stereo = 0;
    view.v->fsaa = 0;
    // Cleared by hand, so the 0 after the update shows that the update did not set it again once
    // the attributes ask for nothing the context lacks.
    view.v->view_dirty = 0;
    tzl_gl_context_view_update(view.v);
    EXPECT_EQ(view.v->view_dirty, 0);
}

TEST(GuiGlView, ATargetThatCannotBeDrawnGetsEveryStepDownAndFails)
{
    ConsoleCapture console;
    auto *view = new_view();
    Target *window = new_window();
    tzl_gl_context_view_attach(view, window);
    // Asks for stereo so that the first step-down has something to drop. Nothing here turns on
    // fsaa, and the expected warnings have no step for it.
    view->stereo = 1;
    EXPECT_EQ(tzl_gl_context_view_make_current(view), TZL_GL_VIEW_FAILED);
    EXPECT_EQ(view->view_context, nullptr);
    std::vector<std::string> warnings;
    for (const std::string &text : console.texts())
        if (text.rfind("warning:", 0) == 0) warnings.push_back(text);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "warning: couldn't create context, trying without stereo",
                            "warning: couldn't create context, trying without depthbuffer",
                            "warning: couldn't create context, trying without double buffering"}));
    // After the failure each call reports in its own way: rebuild gives the generic error, swap
    // the view failure and clear an invalid object.
    EXPECT_EQ(tzl_gl_context_view_rebuild(view), TZL_ERR_GENERIC);
    EXPECT_EQ(tzl_gl_context_view_swap(view), TZL_GL_VIEW_FAILED);
    EXPECT_EQ(tzl_gl_context_view_clear(view), TZL_ERR_INVALID_OBJ);
    // The view goes before the window it is still attached to.
    tzl_object_free(view);
    free_target(window);
}

TEST(GuiGlView, ViewsWithoutTargetOrContextRefuse)
{
    auto *view = new_view();
    EXPECT_EQ((long)tzl_object_method(view, S("make_current")), TZL_GL_VIEW_FAILED);
    EXPECT_EQ((long)tzl_object_method(view, S("swap")), TZL_GL_VIEW_FAILED);
    EXPECT_EQ((long)tzl_object_method(view, S("leave")), TZL_GL_VIEW_FAILED);
    EXPECT_EQ(tzl_gl_context_view_create(view), TZL_GL_VIEW_FAILED);
    EXPECT_EQ((long)tzl_object_method(view, S("is_valid")), 0);
    EXPECT_EQ((long)tzl_object_method(view, S("is_visible")), 0);
    EXPECT_EQ(tzl_gl_context_view_clear(view), TZL_ERR_INVALID_OBJ);
    // While a view is being destroyed, make_current returns 0 without needing a target or context,
    // unlike the failure above. The flag is put back so that the free below starts from an
    // ordinary view.
    view->destroying = 1;
    EXPECT_EQ(tzl_gl_context_view_make_current(view), 0);
    view->destroying = 0;
    tzl_object_free(view);
}

}  // namespace

namespace {

TEST(GuiGlView, FreeingAViewTellsItsClientsWhileTheContextIsCurrent)
{
    Listener listener(S("viewtest_freed"));
    // Static, because the handler is a lambda without captures. It keeps its value between runs,
    // so it is reset before use.
    static tzl_gl_context *current_then;
    current_then = nullptr;
    listener.on_message = [](Listener *, symbol *msg) {
        if (msg == S("dest_closing")) current_then = tzl_gl_get_context();
    };
    // Kept beyond the view's life to be compared as an address only; it must not be dereferenced
    // after the block.
    tzl_gl_context *ctx;
    {
        // The inner block ends the view's life before the checks, while the listener, declared
        // outside, is still there to hear dest_closing.
        BareView view("viewtest_freed");
        ASSERT_EQ(tzl_gl_context_view_create(view.v), 0);
        ctx = view.v->view_context;
    }
    EXPECT_EQ(listener.heard, std::vector<std::string>{"dest_closing"});
    EXPECT_EQ(current_then, ctx);
    EXPECT_EQ(tzl_gl_get_context(), nullptr);
    EXPECT_EQ(tzl_object_findregistered(S("viewtest_freed")), nullptr);
    atom_long value;
    // Only the return code counts here, as value is not initialized.
    EXPECT_NE(hashtab_lookuplong(tzl_gl_context_view_root_shared_context()->shared_table, S("viewtest_freed"),
                                 &value),
              0);
}

TEST(GuiGlView, AMatrixViewNeverTakesTheNameOfItsMatrix)
{
    orvane_textures_init();
    void *matrix = new_matrix("viewtest_taken_back", 4, 4);
    tzl_gl_context_view *view = new_view();
    tzl_gl_context_view_attach(view, matrix);
    // Making the view current is what builds its context on the matrix, so the free below has
    // something to tear down. Leaving it first means the context is not in use when that happens.
    ASSERT_EQ(tzl_gl_context_view_make_current(view), 0);
    tzl_gl_context_view_leave(view);
    // The matrix goes first: its name is free while the view is freed.
    tzl_object_unregister(matrix);
    // Listens on the name only after the matrix has given it up. Had the view registered itself
    // under that name, its free would be heard here as dest_closing.
    Listener listener(S("viewtest_taken_back"));
    tzl_object_free(view);
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(tzl_object_findregistered(S("viewtest_taken_back")), nullptr);
    tzl_object_free(matrix);
}

TEST(GuiGlView, AMatrixThatCannotTakeDrawingLeavesNoContextBehind)
{
    ConsoleCapture console;
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    // Three planes instead of the default make a matrix that can be attached but not drawn into.
    // Attach therefore returns 0, and the failure shows up only in make_current.
    info.planecount = 3;
    info.dim[0] = 4;
    info.dim[1] = 4;
    void *matrix = tzl_object_new(S("tzl_matrix"), &info);
    ASSERT_NE(matrix, nullptr);
    tzl_object_register(matrix, S("viewtest_three_planes"));
    tzl_gl_context_view *view = new_view();
    ASSERT_EQ(tzl_gl_context_view_attach(view, matrix), 0);
    EXPECT_EQ(tzl_gl_context_view_make_current(view), TZL_GL_VIEW_FAILED);
    EXPECT_EQ(view->view_context, nullptr);
    EXPECT_EQ(tzl_gl_get_context(), nullptr);
    // The failure undoes the context but not the binding: kind and target stay as attach set them.
    EXPECT_EQ(view->view_target_kind, TZL_GL_TARGET_MATRIX);
    EXPECT_EQ(view->view_target, matrix);
    atom_long value;
    tzl_gl_context_view *root = tzl_gl_context_view_root_shared_context();
    ASSERT_NE(root, nullptr);
    // The failed view must not take the root's context down with it, nor leave its own name in the
    // shared table.
    EXPECT_NE(root->view_context, nullptr);
    EXPECT_NE(hashtab_lookuplong(root->shared_table, S("viewtest_three_planes"), &value), 0);
    tzl_object_free(view);
    tzl_object_free(matrix);
}

}  // namespace

namespace {

TEST(GuiGlView, AViewNamedAsSharedContextBecomesShared)
{
    BareView peer;
    // Both views start unshared, so the two values of 1 checked below can only come from naming
    // the peer and creating the follower. The peer itself gets no create call here.
    peer.v->shared = 0;
    tzl_attr_setsym(peer.v, S("name"), S("viewtest_peer"));
    BareView view("viewtest_follower");
    view.v->shared = 0;
    atom name;
    atom_setsym(&name, S("viewtest_peer"));
    tzl_gl_context_view_setshared_context(view.v, view.v, 1, &name);
    ASSERT_EQ(tzl_gl_context_view_create(view.v), 0);
    EXPECT_EQ(view.v->shared, 1);
    EXPECT_EQ(peer.v->shared, 1);
    atom_long value;
    EXPECT_EQ(hashtab_lookuplong(tzl_gl_context_view_root_shared_context()->shared_table,
                                 S("viewtest_follower"), &value),
              0);
}

TEST(GuiGlView, ARootWithoutContextIsReportedAndTheViewIsMadeAlone)
{
    tzl_gl_context_view *root = tzl_gl_context_view_create_root_shared_context();
    ASSERT_NE(root, nullptr);
    tzl_gl_context_view_destroy(root);
    // Without this, creating a view could simply build the root's context again and the error path
    // would not be reached. The root object itself survives its destroy and is used again below.
    root->canrebuild = 0;
    {
        ConsoleCapture console;
        BareView view("viewtest_unshared");
        ASSERT_EQ(tzl_gl_context_view_create(view.v), 0);
        EXPECT_NE(view.v->view_context, nullptr);
        const auto texts = console.texts();
        // Looks for the line anywhere in the output, since other messages may come with it. The
        // missing root costs the view its sharing but not its context.
        EXPECT_NE(std::find(texts.begin(), texts.end(), "ERROR CREATING SHARED CONTEXT"), texts.end());
    }
    // The root is common to the whole process, so it has to be rebuilt before other tests use it.
    root->canrebuild = 1;
    EXPECT_EQ(tzl_gl_context_view_create_root_shared_context(), root);
    EXPECT_NE(root->view_context, nullptr);
    // Leaves no context current, which other tests in this program check for.
    tzl_gl_set_context(nullptr);
}

}  // namespace
