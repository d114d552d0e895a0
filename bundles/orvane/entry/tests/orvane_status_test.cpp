// The status object's side of the engine: the readback preference and its stored
// default, the engine's "glreadback", "getglreadback" and "glstatus copy", and the
// published functions. Each test runs in a process of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/patcher.h"
#include "ruv/jpatcher_api.h"
#include "objects/ui/uiboxes.h"
#include "ruv/clipboard.h"
#include "ruv/loader.h"
#include "ruv/path.h"

#include "bundles/orvane/info/tzl_glinfo.h"
#include "console_capture.h"
#include "orvane_status.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systemclip.h"
#include "tzl_glgateway.h"
#include "tzl_glinit.h"

namespace {

symbol *readback_preference()
{
    return preferences_getsym(gensym("tzl_glreadback"));
}

void send_glreadback(const char *value)
{
    atom a;
    atom_setsym(&a, gensym(value));
    object_method_typed(gensym("tazzle")->thing, gensym("glreadback"), 1, &a, nullptr);
}

}  // namespace

TEST(GlStatus, EntryPublishesItsFunctionsAndInternsTheGatewayNames)
{
    ASSERT_EQ(orvanestatus_init(), 0);
    EXPECT_EQ(gensym("orvanestatus_initgl")->thing, reinterpret_cast<void *>(&orvanestatus_initgl));
    EXPECT_EQ(gensym("orvanestatus_show")->thing, reinterpret_cast<void *>(&orvanestatus_show));
    EXPECT_EQ(gensym("orvanestatus_gl_function")->thing, reinterpret_cast<void *>(&orvanestatus_gl_function));
    auto gateway = reinterpret_cast<long (*)(symbol *, long)>(gensym("orvanestatus_gl_function")->thing);
    EXPECT_EQ(gateway(gensym("tzl_gl_get_blend_mode"), 6), tzl_gl_get_blend_mode(6));
    EXPECT_EQ(gateway(gensym("tzl_gl_cache_weld"), 6), 0);
}

TEST(GlStatus, AStoredDefaultIsReadOnceThenTheEnginesMethod)
{
    ASSERT_EQ(orvanestatus_init(), 0);
    // Without the engine: a method is kept as the default; anything else is not.
    EXPECT_EQ(readback_preference(), gensym("fbo"));
    preferences_setsym(gensym("tzl_glreadback"), gensym("bogus"));
    EXPECT_EQ(orvanestatus_default_glreadback(), gensym("fbo"));
    preferences_setsym(gensym("tzl_glreadback"), gensym("rtt"));
    EXPECT_EQ(orvanestatus_default_glreadback(), gensym("rtt"));

    // The engine answers "fbo": the stored "rtt" is read once and cleared.
    ASSERT_NE(tzl_engine_bind(), nullptr);
    EXPECT_EQ(readback_preference(), gensym("rtt"));
    EXPECT_EQ(readback_preference(), gensym("fbo"));
    EXPECT_EQ(orvanestatus_default_glreadback(), gensym("fbo"));

    // With the engine, setting the preference sets the engine's method.
    preferences_setsym(gensym("tzl_glreadback"), gensym("ctt"));
    EXPECT_EQ(static_cast<symbol *>(object_method(gensym("tazzle")->thing, gensym("getglreadback"))),
              gensym("ctt"));
    EXPECT_EQ(readback_preference(), gensym("ctt"));
}

TEST(GlStatus, EngineKeepsTheReadbackMethodAndSetsTheBundles)
{
    ASSERT_NE(tzl_engine_bind(), nullptr);
    ASSERT_EQ(orvanestatus_init(), 0);
    tzl_gl_init();
    object *engine = static_cast<object *>(gensym("tazzle")->thing);
    EXPECT_EQ(static_cast<symbol *>(object_method(engine, gensym("getglreadback"))), gensym("fbo"));
    EXPECT_EQ(_tzl_glreadback, gensym("fbo"));
    send_glreadback("rtt");
    EXPECT_EQ(static_cast<symbol *>(object_method(engine, gensym("getglreadback"))), gensym("rtt"));
    EXPECT_EQ(_tzl_glreadback, gensym("rtt"));

    ConsoleCapture console;
    send_glreadback("pbuffer");
    EXPECT_EQ(_tzl_glreadback, gensym("rtt"));
    EXPECT_EQ(console.texts(1), (std::vector<std::string>{"tazzle: glreadback: expected fbo, rtt or ctt"}));
}

TEST(GlStatus, TheEnginesLibraryComesOnlyFromThisInstallationsFrameworksFolder)
{
    void *library = framework_load("TazzleAPI");
    ASSERT_NE(library, nullptr);
    // The very library the bundle runs with.
    EXPECT_EQ(dlsym(library, "tzl_object_new"), dlsym(RTLD_DEFAULT, "tzl_object_new"));
    EXPECT_EQ(tzl_link(library), 0);
    dlclose(library);
    for (const char *name : {"", "../frameworks/TazzleAPI", "/tmp/TazzleAPI", "NoSuchFramework"})
        EXPECT_EQ(framework_load(name), nullptr) << name;
    EXPECT_EQ(tzl_link(nullptr), -1);
}

TEST(GuiGlStatus, CopyPutsTheRendererReportOnTheClipboardAsJson)
{
    // The engine counts as there once its box bundle is loaded.
    ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0), 0);
    char file[MAX_PATH_CHARS] = "tazzle.rvq";
    short path = 0;
    long type = 0;
    ASSERT_EQ(locatefile_extended(file, &path, &type, nullptr, 0), 0);
    external_load(file, path, nullptr);
    ASSERT_NE(class_findbyname(gensym("box"), gensym("tzl.matrix")), nullptr);
    ASSERT_NE(tzl_engine_bind(), nullptr);
    ASSERT_EQ(orvanestatus_init(), 0);
    ASSERT_EQ(tzl_gl_info_init(), 0);
    clipboard_initclass();
    systemclip_puttext("", 0);
    object *engine = static_cast<object *>(gensym("tazzle")->thing);
    atom copy;
    atom_setsym(&copy, gensym("copy"));
    object_method_typed(engine, gensym("glstatus"), 1, &copy, nullptr);

    long length = 0;
    ruv_handle text = sysmem_newhandle(0);
    ASSERT_EQ(systemclip_gettext(&length, text), 0);
    const std::string json(*text, (size_t)length);
    sysmem_freehandle(text);
    for (const char *key : {"\"Vendor Name\"", "\"Renderer Properties\"", "\"RendererID\"", "\"OpenGL Limits\"",
                            "\"MAX_TEXTURE_SIZE\""})
        EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
    EXPECT_EQ(json.front(), '{');
    // The engine's library was bound from this installation's frameworks folder.
    EXPECT_EQ(orvanestatus_tazzle_weaklink(), 1);
}

TEST(GuiGlStatus, WindowHoldsItsBoxesAndComesBackWhereItWasClosed)
{
    jpatcher_api_init();
    internals_initclass();
    comment_initclass();
    dictionaryview_initclass();
    ASSERT_EQ(orvanestatus_init(), 0);
    t_orvanestatus *status = orvanestatus_show(0);
    ASSERT_NE(status, nullptr);
    ASSERT_NE(status->patcher, nullptr);
    ASSERT_NE(status->view, nullptr);
    std::vector<std::string> classes;
    for (object *box = jpatcher_get_firstobject(status->patcher); box; box = jbox_get_nextobject(box))
        classes.push_back(jbox_get_ruvclass(box)->name);
    // Newest first.
    EXPECT_EQ(classes, (std::vector<std::string>{"dict.view", "message", "umenu", "comment", "message",
                                                 "textbutton"}));
    rect r{};
    ASSERT_EQ(patcherview_get_rect(status->view, &r), 0);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}), (std::vector<double>{200, 200, 760, 580}));
    ASSERT_NE(status->dictview, nullptr);
    jbox_get_patching_rect(status->dictview, &r);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}), (std::vector<double>{0, 34, 760, 546}));

    // Shown again with the flag while open: the same window.
    object *patcher = status->patcher;
    EXPECT_EQ(orvanestatus_show(1), status);
    EXPECT_EQ(status->patcher, patcher);

    // Resized: the dictionary view follows; closed and opened again, it is where it was.
    rect moved{300, 250, 700, 500};
    patcherview_set_rect(status->view, &moved);
    jbox_get_patching_rect(status->dictview, &r);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}), (std::vector<double>{0, 34, 700, 466}));
    object_free(status->patcher);
    EXPECT_EQ(status->patcher, nullptr);
    orvanestatus_show(0);
    ASSERT_NE(status->view, nullptr);
    patcherview_get_rect(status->view, &r);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}), (std::vector<double>{300, 250, 700, 500}));
    // The status object's rectangle is the open window's.
    long count = 0;
    atom *values = nullptr;
    ASSERT_EQ(object_attr_getvalueof(status, gensym("rect"), &count, &values), 0);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(atom_getfloat(&values[2]), 700);
    sysmem_freeptr(values);
    object_free(status);
}

// Nothing has started GL in this process: asking the engine for the status starts it
// (the bundle found on the search path), and the window it opens has its dictionary view,
// made by the class's other name.
TEST(GuiGlStatus, AskingForTheStatusStartsGlAndOpensTheWindow)
{
    ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0), 0);
    jpatcher_api_init();
    internals_initclass();
    comment_initclass();
    ASSERT_EQ(gensym("orvanestatus_show")->thing, nullptr);
    object *engine = tzl_engine_bind();
    ASSERT_NE(engine, nullptr);
    ConsoleCapture console;
    object_method_typed(engine, gensym("glstatus"), 0, nullptr, nullptr);
    auto show = reinterpret_cast<t_orvanestatus *(*)(long)>(gensym("orvanestatus_show")->thing);
    ASSERT_NE(show, nullptr) << "GL did not start";
    t_orvanestatus *status = show(0);
    ASSERT_NE(status, nullptr);
    EXPECT_NE(status->patcher, nullptr);
    EXPECT_NE(status->dictview, nullptr);
    for (const std::string &line : console.texts())
        EXPECT_EQ(line.find("dictionaryview"), std::string::npos) << line;
    if (status->patcher) object_free(status->patcher);
    object_free(status);
}
