// A document holding one box of each value-holding class, opened without a window as
// a user's document is: values run through its cords to recorders, each box's saved
// attributes come back as they were written, and the faces painted from it are left
// as pictures/valueboxes_faces.png.
#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <string>
#include <vector>

#include "builtins_support.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "pictures.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"
#include "test_files.h"
#include "test_json.h"

namespace {

using namespace builtins_test;

const std::string kDocument = RUV_FIXTURES_DIR "/documents/valueboxes.ruvpat";

void register_recorder()
{
    static bool done = [] {
        register_box_recorder_class("vbdoc_rec", as_method(+[](symbol *tag) -> void * {
                                        auto *x = static_cast<Recorder *>(object_alloc(
                                            class_findbyname(gensym("box"), gensym("vbdoc_rec"))));
                                        if (!x) return nullptr;
                                        std::snprintf(x->name, sizeof x->name, "%s", tag->name);
                                        return x;
                                    }));
        return true;
    }();
    (void)done;
}

// A view as far as painting asks: its context, locked, not in presentation.
struct FaceView {
    object ob;
    char locked;
    char presentation;
    object *jgraphics;
};

ruvclass *face_view_class()
{
    static ruvclass *c = [] {
        ruvclass *v = class_new("valueboxes_test_view", nullptr, nullptr, sizeof(FaceView), nullptr, 0);
        class_addattr(
            v, attr_offset_new("locked", gensym("char"), 0, nullptr, nullptr, offsetof(FaceView, locked)));
        class_addattr(v, attr_offset_new("presentation", gensym("char"), 0, nullptr, nullptr,
                                         offsetof(FaceView, presentation)));
        class_addattr(v, attr_offset_new("jgraphics", gensym("object"), 0, nullptr, nullptr,
                                         offsetof(FaceView, jgraphics)));
        class_register(gensym("nobox"), v);
        return v;
    }();
    return c;
}

// The boxes of a document's patcher dictionary, each box's own dictionary.
std::vector<dictionary *> boxes_of(dictionary *doc)
{
    std::vector<dictionary *> out;
    object *patcher = nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (!doc || dictionary_getdictionary(doc, gensym("patcher"), &patcher) || !patcher ||
        dictionary_getatoms(reinterpret_cast<dictionary *>(patcher), gensym("boxes"), &ac, &av))
        return out;
    for (long i = 0; i < ac; ++i) {
        object *box = nullptr;
        auto *entry = static_cast<dictionary *>(atom_getobj(av + i));
        if (entry && !dictionary_getdictionary(entry, gensym("box"), &box) && box)
            out.push_back(reinterpret_cast<dictionary *>(box));
    }
    return out;
}

std::string entry_text(dictionary *d, symbol *key)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) != RUV_ERR_NONE) return "(missing)";
    return atoms_text(ac, av);
}

class ValueBoxDocument : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        jpatcher_api_init();
        jnewobj_initclass();
        register_recorder();
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname(kDocument.c_str(), &path, name), 0);
        ConsoleCapture cap;
        patcher_ = static_cast<jpatcher *>(fileload(name, path));
        ASSERT_NE(patcher_, nullptr);
        EXPECT_EQ(cap.texts(), Texts{});
        Log::get().clear();
    }
    void TearDown() override
    {
        if (patcher_) object_free(patcher_);
        BuiltinsTest::TearDown();
    }
    object *box(const char *varname) { return jpatcher_getnamedbox(patcher_, gensym(varname)); }
    void send(const char *varname, const char *selector, std::vector<atom> args = {})
    {
        object *b = box(varname);
        ASSERT_NE(b, nullptr) << varname;
        typedmess(jbox_get_object(b), gensym(selector), static_cast<long>(args.size()), args.data());
    }

    jpatcher *patcher_ = nullptr;
};

TEST_F(ValueBoxDocument, ValuesRunThroughTheCordsWithoutAWindow)
{
    send("num", "int", {A(3)});
    send("num", "float", {A(-4.5)});
    send("tog", "bang");
    send("btn", "anything", {A(1)});
    send("sld", "int", {A(500)});
    send("rsl", "list", {A(5), A(300)});
    send("rg", "int", {A(1)});
    EXPECT_EQ(log(), (Texts{"f float 3", "f float -4", "t int 1", "b bang", "s int 100", "r list 5 199",
                            "g int 1"}));
}

TEST_F(ValueBoxDocument, EverySavedKeyComesBack)
{
    char **h = nullptr;
    ASSERT_EQ(jpatcher_savetohandle(patcher_, &h), 0);
    ASSERT_NE(h, nullptr);
    const std::string text(*h, static_cast<size_t>(sysmem_handlesize(h) - 1));
    sysmem_freehandle(h);
    dictionary *saved = ruvtest::dictionary_from_json(text.c_str());
    dictionary *given = ruvtest::dictionary_from_json(ruvtest::read_file(kDocument).c_str());
    ASSERT_TRUE(saved && given);
    const std::vector<dictionary *> in = boxes_of(given), out = boxes_of(saved);
    ASSERT_EQ(in.size(), out.size());
    for (size_t i = 0; i < in.size(); ++i) {
        long n = 0;
        symbol **keys = nullptr;
        ASSERT_EQ(dictionary_getkeys(in[i], &n, &keys), RUV_ERR_NONE);
        const std::string id = entry_text(in[i], gensym("id"));
        object *b =
            jpatcher_getnamedbox(patcher_, gensym(entry_text(in[i], gensym("varname")).substr(1).c_str()));
        for (long k = 0; k < n; ++k) {
            // A value that is the attribute's default is read back but, as always, not written.
            if (b && dictionary_hasentry(out[i], keys[k]) == 0 && jbox_isdefaultattribute(b, keys[k]))
                continue;
            EXPECT_EQ(entry_text(out[i], keys[k]), entry_text(in[i], keys[k])) << id << " " << keys[k]->name;
        }
        dictionary_freekeys(in[i], n, keys);
    }
    object_free(saved);
    object_free(given);
}

// Each box paints its face at its place; the picture shows them all, with the toggle
// on, the button lit, the slider at its top and the range part way up.
TEST_F(ValueBoxDocument, FacesShowTheirValues)
{
    send("num", "set", {A(42)});
    send("flo", "set", {A(0.25)});
    send("tog", "set", {A(1)});
    send("btn", "bang");
    send("sld", "set", {A(100)});
    send("rsl", "set", {A(20), A(120)});
    send("rg", "set", {A(1)});
    const int width = 260, height = 380;
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, width, height);
    t_jgraphics *g = jgraphics_create(surface);
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_rectangle(g, 0, 0, width, height);
    jgraphics_fill(g);
    auto *view = static_cast<FaceView *>(object_alloc(face_view_class()));
    view->locked = 1;
    view->jgraphics = reinterpret_cast<object *>(g);
    for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(patcher_)); b;
         b = jbox_get_nextobject(b)) {
        rect r{};
        jbox_get_patching_rect(b, &r);
        jgraphics_save(g);
        jgraphics_translate(g, r.x, r.y);
        jgraphics_clip(g, 0, 0, r.width, r.height);
        object_method(jbox_get_object(b), gensym("paint"), view);
        jgraphics_restore(g);
    }
    const juce::Image &image = surface->image;
    auto at = [&](int x, int y) { return image.getPixelAt(x, y); };
    // The toggle's cross in its checked colour crosses the middle; the lit button fills
    // its middle with its blink colour.
    EXPECT_GT(at(32, 112).getRed(), 150);
    EXPECT_LT(at(32, 112).getGreen(), 80);
    EXPECT_GT(at(72, 112).getGreen(), 120);
    EXPECT_LT(at(72, 112).getRed(), 60);
    // The slider's knob at the right end, its track clear on the left.
    EXPECT_LT(at(150, 146).getRed(), 200);
    EXPECT_GT(at(60, 146).getRed(), 240);
    // The range grows upward: 20 … 120 of 200 covers the middle, not the top.
    EXPECT_LT(at(35, 245).getBlue(), 120);
    EXPECT_GT(at(35, 175).getBlue(), 200);
    // The check box is filled in its active colour.
    EXPECT_GT(at(32, 340).getBlue(), 180);
    EXPECT_LT(at(32, 340).getRed(), 100);
    // The number box writes its digits in white over its dark face.
    int light = 0;
    for (int y = 22; y < 40; ++y)
        for (int x = 32; x < 68; ++x) light += at(x, y).getBrightness() > 0.7f ? 1 : 0;
    EXPECT_GT(light, 10);
    ruvtest::write_picture(image, "valueboxes_faces.png");
    object_free(view);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
}

}  // namespace
