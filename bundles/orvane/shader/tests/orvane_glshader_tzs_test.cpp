// Shader descriptions read from text and files, without GL: which language loads,
// what a read answers, the parameters the binds connect, the texture elements, bind
// targets, re-reading an unchanged file and program files beside the description.
#include "orvane_shader_test_support.h"
#include "ruv/atomarray.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "tzl_gltextures.h"

using namespace shadertest;

namespace {

// Wraps programs in one language element. The text goes in raw, so it can be empty or carry bind
// elements beside the program ones. Name and version are not escaped either, so pass only plain
// words and digits.
std::string language(const char *name, const char *version, const char *programs)
{
    return std::string("<language name=\"") + name + "\" version=\"" + version + "\">" + programs +
           "</language>";
}

std::string doc(const std::string &body)
{
    return "<tazzleshader name=\"test\">" + body + "</tazzleshader>";
}

// The source sits inline in CDATA, so loading it depends on no file, and the XML parser leaves the
// code's own characters alone.
const char *kGoodGlsl =
    "<program name=\"fp\" type=\"fragment\"><![CDATA[void main(){gl_FragColor=vec4(1.0);}]]>"
    "</program>";
// Names a file that cannot be found, which makes the language holding it fail while its XML stays
// valid.
const char *kMissingFile = "<program name=\"fp\" type=\"fragment\" source=\"no-such-file.fp.glsl\"/>";

TEST(ShaderDescription, WhichLanguageLoads)
{
    // Together the cases pin the order of choice. One element is the start, and when it fails only
    // the elements after it are tried. With 2.0 then a broken 1.2, the start is 1.2 and the good
    // 2.0 before it is not used. With a broken 1.5 then 2.0, the start is 1.5 and the 2.0 after it
    // loads. A document with no language at all still answers 0, while languages that all fail
    // answer an error.
    struct Case {
        std::string name;
        std::string body;
        long answer;
        const char *version;  // the language version the shader ends with, "" when none loaded
        bool unusable;        // "unable to find usable language implementation." posted
    } cases[] = {
        {"glsl 1.2 after arb is the start",
         language("arb", "1.0", kGoodGlsl) + language("glsl", "1.2", kGoodGlsl), 0, "1.2", false},
        {"a failing start never falls back to earlier ones",
         language("glsl", "2.0", kGoodGlsl) + language("glsl", "1.2", kMissingFile), TZL_SHADER_EROR, "",
         true},
        {"1.5 then 1.2 starts at 1.2",
         language("glsl", "1.5", kGoodGlsl) + language("glsl", "1.2", kGoodGlsl), 0, "1.2", false},
        {"1.5 then 2.0 falls back to 2.0",
         language("glsl", "1.5", kMissingFile) + language("glsl", "2.0", kGoodGlsl), 0, "2.0", false},
        {"a single element whatever its version", language("glsl", "4.6", kGoodGlsl), 0, "4.6", false},
        {"no language at all", "<param name=\"a\" type=\"float\"/>", 0, "", false},
        {"languages without programs", language("glsl", "1.2", "") + language("glsl", "1.0", ""),
         TZL_SHADER_EROR, "", true},
        {"cg is refused", language("cg", "1.0", kGoodGlsl), TZL_SHADER_EROR, "", true},
        {"a language without name", "<language version=\"1.2\">" + std::string(kGoodGlsl) + "</language>",
         TZL_SHADER_EROR, "", true},
    };
    // Each case gets its own shader and capture, so neither a loaded language nor a message can
    // leak into the next case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Shader s;
        ConsoleCapture cap;
        EXPECT_EQ(s.read(doc(c.body)), c.answer);
        const auto texts = cap.texts();
        // Both messages hang on the same flag: they are expected together or not at all.
        EXPECT_EQ(has(texts, "tzl.gl.shader: unable to find usable language implementation."), c.unusable);
        EXPECT_EQ(has(texts, "tzl.gl.shader: error loading shader!"), c.unusable);
        // An empty version skips both checks, and std::stof would throw on empty text.
        if (*c.version) {
            EXPECT_FLOAT_EQ(s.x->version, std::stof(c.version));
            EXPECT_EQ(s.x->language, gensym("glsl"));
        }
    }
}

// The whole message list is compared, so order and repeats count. The named languages cg and hlsl
// each post their reason and then "unable to load program!", the nameless one posts a single line,
// and the two closing lines come once for the whole document.
TEST(ShaderDescription, MessagesOfFailingLanguages)
{
    Shader s;
    ConsoleCapture cap;
    s.read(doc(language("cg", "1.0", kGoodGlsl) + language("hlsl", "1.0", kGoodGlsl) +
               "<language version=\"1\">" + kGoodGlsl + "</language>"));
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{
                               "tzl.gl.shader: this version of tzllib doesn't support CG",
                               "tzl.gl.shader: unable to load program!",
                               "tzl.gl.shader: unknown language type!",
                               "tzl.gl.shader: unable to load program!",
                               "tzl.gl.shader: unknown language specified in shader description!",
                               "tzl.gl.shader: unable to find usable language implementation.",
                               "tzl.gl.shader: error loading shader!",
                           }));
    // Without this the next check would also see the messages of the first read.
    cap.clear();
    // Broken XML answers -1, unlike the TZL_SHADER_EROR of a document that parses but has no
    // usable language. The text came from memory, so the message has no file name to show.
    EXPECT_EQ(s.read("<tazzleshader><param"), -1);
    EXPECT_TRUE(has(cap.texts(), "tzl.gl.shader: error reading shader xml file '<null>'"));
}

// Each parameter leads to a different outcome: bounds, a state, a shared texture unit, a bind to a
// program that does not exist, no bind at all, and more defaults than its type has components.
const char *kParams = R"(<tazzleshader name="p">
  <param name="scale" type="vec2" default="0.5 0.25" min="0 0" max="1 1" description="how much"/>
  <param name="mvp" type="mat4" state="MODELVIEW_PROJECTION_MATRIX" transform="TRANSPOSE"/>
  <param name="nm" type="mat4" state="NORMAL_MATRIX"/>
  <param name="pos" type="vec3" state="POSITION"/>
  <param name="tex0" type="int" default="0"/>
  <param name="tex1" type="int" default="0"/>
  <param name="orphan" type="float" default="3"/>
  <param name="unbound" type="float"/>
  <param name="reg" type="vec4" default="1 2 3 4 5 6 7 8 9 10 11 12"/>
  <language name="glsl" version="1.2">
    <bind param="scale" program="fp"/>
    <bind param="mvp" program="vp"/>
    <bind param="nm" program="vp"/>
    <bind param="pos" program="vp"/>
    <bind param="tex0" program="fp"/>
    <bind param="tex1" program="fp"/>
    <bind param="orphan" program="gp"/>
    <bind param="reg" program="fp" target="local[2]"/>
    <program name="vp" type="vertex"><![CDATA[void main(){gl_Position=ftransform();}]]></program>
    <program name="fp" type="fragment"><![CDATA[void main(){gl_FragColor=vec4(1.0);}]]></program>
  </language>
</tazzleshader>)";

TEST(ShaderDescription, ParametersFollowTheirBinds)
{
    Shader s;
    // No description is loaded yet, so the name is unknown here. Once scale exists with bounds 0
    // to 1, the 2 is lowered to 1 and the -1 raised to 0.
    s.param({sym("scale"), num(2), num(-1)});  // held, then applied by name
    // Asserted, since the lines below follow pointers that exist only after a good read.
    ASSERT_EQ(s.read(kParams), 0);
    tzl_gl_shader_param *scale = s.get("scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(floats(scale), (std::vector<float>{1, 0}));  // the pending value, clamped
    // The default keeps its own two numbers, 0.5 and 0.25, although the current value came from
    // the pending one.
    EXPECT_EQ(scale->default_count, 2);
    EXPECT_EQ(scale->description, gensym("how much"));
    EXPECT_EQ(scale->program, gensym("fp"));
    // The state overrides the declared type: a normal matrix is 3 by 3, so a mat4 holds 9 values
    // here, against 16 for mvp.
    EXPECT_EQ(s.get("nm")->value_count, 9);
    EXPECT_EQ(s.get("mvp")->value_count, 16);
    EXPECT_EQ(s.get("mvp")->transform, gensym("TRANSPOSE"));
    // The bind gives no target, so it is the POSITION state that turns this parameter into a
    // vertex attribute.
    EXPECT_EQ(s.get("pos")->kind, gensym("attribute"));
    EXPECT_EQ(s.get("pos")->columns, 3);
    EXPECT_EQ(s.get("reg")->kind, gensym("local"));
    // The number in brackets in "local[2]" becomes the location.
    EXPECT_EQ(s.get("reg")->location, 2);
    // Twelve default numbers on a vec4 make 12 / 4 = 3 elements.
    EXPECT_EQ(s.get("reg")->element_count, 3);
    EXPECT_EQ(s.get("orphan"), nullptr);   // its program is not in the language
    EXPECT_EQ(s.get("unbound"), nullptr);  // no bind names it
    // One texture-size parameter for unit 0, on the vertex program.
    tzl_gl_shader_param *dim = s.get("intel_texdim0");
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->program, gensym("vp"));
    EXPECT_EQ(dim->type, gensym("vec2"));
    // tex0 and tex1 both default to unit 0, so they share one size parameter and unit 1 gets none.
    EXPECT_EQ(s.get("intel_texdim1"), nullptr);
    // The vertex program has mvp, nm, pos and the added intel_texdim0. The fragment program has
    // scale, tex0, tex1 and reg.
    EXPECT_EQ(s.x->programs[TZL_SHADER_SLOT_VERTEX]->param_count, 4);
    EXPECT_EQ(s.x->programs[TZL_SHADER_SLOT_FRAGMENT]->param_count, 4);

    // The queries: lists by kind, never the texture-size names.
    const auto names = [&s](const char *which) {
        atom arg = sym(which), rv;
        // Starting as a plain number means an answer that was never written is not mistaken for an
        // object below.
        atom_setlong(&rv, 0);
        tzl_object_method_typed(s.x, gensym("getparamlist"), 1, &arg, &rv);
        std::vector<std::string> out;
        long n = 0;
        atom *av = nullptr;
        if (atom_gettype(&rv) == atomtype_obj) {
            atomarray_getatoms(static_cast<atomarray *>(atom_getobj(&rv)), &n, &av);
            for (long i = 0; i < n; ++i) out.push_back(atom_getsym(av + i)->name);
            // The array belongs to the caller, so it is freed here, after the names have been
            // copied out.
            object_free(atom_getobj(&rv));
        }
        return out;
    };
    // A parameter counts as state when it has a state, whatever its kind, so the attribute pos is
    // listed here.
    EXPECT_EQ(names("state"), (std::vector<std::string>{"mvp", "nm", "pos"}));
    EXPECT_EQ(names("user"), (std::vector<std::string>{"scale", "tex0", "tex1", "reg"}));
    // Three state and four user parameters make 7, one less than the 8 the two programs hold,
    // because intel_texdim0 is left out.
    EXPECT_EQ(names("all").size(), 7u);
    atom arg = sym("scale"), rv;
    tzl_object_method_typed(s.x, gensym("getparamtype"), 1, &arg, &rv);
    EXPECT_EQ(atom_getsym(&rv), gensym("vec2"));

    // A loaded shader takes values by name; unknown names change nothing.
    s.param({sym("scale"), num(0.75)});
    // A single number fills both components of the vec2.
    EXPECT_EQ(floats(scale), (std::vector<float>{0.75, 0.75}));
    s.param({sym("nothing-like-it"), num(1)});
    // The one entry is the scale value held before the read. Neither of the two calls above added
    // another.
    EXPECT_EQ(s.x->pending_count, 1);
    // The cached tables: defaults and current values of the user parameters by name.
    ASSERT_EQ(tzl_gl_shader_cache_params(s.x), 0);
    // A missing name and an empty list both come back as an empty vector. The list stays in the
    // table, so unlike the answer of getparamlist it is not freed here.
    const auto cached = [](void *table, const char *name) {
        void *list = nullptr;
        long n = 0;
        atom *av = nullptr;
        if (hashtab_lookup(static_cast<hashtab *>(table), gensym(name), &list) || !list)
            return std::vector<double>{};
        atomarray_getatoms(static_cast<atomarray *>(list), &n, &av);
        std::vector<double> out;
        for (long i = 0; i < n; ++i) out.push_back(atom_getfloat(av + i));
        return out;
    };
    EXPECT_EQ(cached(s.x->cached_values, "scale"), (std::vector<double>{0.75, 0.75}));
    EXPECT_EQ(cached(s.x->cached_defaults, "scale"), (std::vector<double>{0.5, 0.25}));
    EXPECT_TRUE(cached(s.x->cached_values, "mvp").empty());  // a state parameter
    // Goes last, because it puts scale back from 0.75 to its default and the cached values are
    // checked before that.
    tzl_gl_shader_build_reset(s.x, nullptr);
    EXPECT_EQ(floats(scale), (std::vector<float>{0.5, 0.25}));
}

TEST(ShaderDescription, BindTargets)
{
    // The rows sit on the edges of the ranges: env accepts 0 to 7 and local 0 to 16. A word
    // without brackets means index 0. One step past the edge, the whole text comes back as the
    // kind with index -1.
    const struct {
        const char *target;
        const char *kind;
        long index;
    } cases[] = {{"env", "environment", 0},    {"env[0]", "environment", 0},   {"env[3]", "environment", 3},
                 {"env[7]", "environment", 7}, {"env[8]", "env[8]", -1},       {"local", "local", 0},
                 {"local[16]", "local", 16},   {"local[17]", "local[17]", -1}, {"uniform", "uniform", -1}};
    for (const auto &c : cases) {
        symbol *kind = nullptr;
        // Neither 99 nor the null kind is an expected answer, so an output left unwritten fails
        // the case.
        long index = 99;
        tzl_gl_shader_parse_target(gensym(c.target), &kind, &index);
        EXPECT_EQ(kind, gensym(c.kind)) << c.target;
        EXPECT_EQ(index, c.index) << c.target;
    }
    // Both outputs start with values that differ from the expected null and -1, which shows that a
    // null target still writes them.
    symbol *kind = gensym("x");
    long index = 0;
    tzl_gl_shader_parse_target(nullptr, &kind, &index);
    EXPECT_EQ(kind, nullptr);
    EXPECT_EQ(index, -1);
}

TEST(ShaderDescription, TextureElements)
{
    tzl_gl_texture_init();
    // Registered under a name, so the description can find a texture it did not make.
    void *named = tzl_object_register(tzl_gl_texture_new(gensym("")), gensym("shader_test_named"));
    ASSERT_NE(named, nullptr);
    Shader s;
    ConsoleCapture cap;
    // Texture elements that fail post messages but do not fail the read, which still answers 0.
    // Elements without a unit land in the slot of their position, here 0, 1 and 2, while unit="5"
    // picks its slot directly.
    ASSERT_EQ(s.read(doc(R"(<texture name="shader_test_named"/><texture name="no_such_texture"/>)"
                         R"(<texture file="/etc/passwd"/><texture file="missing.png" name="own" unit="5"/>)"
                         R"(<texture name="shader_test_named" unit="40"/><texture/>)")),
              0);
    EXPECT_EQ(s.x->textures[0], named);
    // Found by name, so the shader only refers to it. The 0 is what keeps it alive when the next
    // description arrives.
    EXPECT_EQ(s.x->texture_owned[0], 0);
    EXPECT_EQ(s.x->textures[1], nullptr);
    EXPECT_EQ(s.x->textures[2], nullptr);  // an absolute name is refused
    ASSERT_NE(s.x->textures[5], nullptr);  // unreadable, still in its slot and named
    EXPECT_EQ(s.x->texture_owned[5], 1);
    // On an element with a file, the name is given to the new texture instead of being looked up.
    EXPECT_EQ(tzl_object_findregistered(gensym("own")), s.x->textures[5]);
    const auto texts = cap.texts();
    EXPECT_TRUE(has(texts, "tzl.gl.shader: couldn't get texture object!"));
    EXPECT_TRUE(has(texts, "tzl.gl.shader: can't find file /etc/passwd"));
    EXPECT_TRUE(has(texts, "tzl.gl.shader: unable to load internal texture: missing.png"));
    EXPECT_TRUE(has(texts, "tzl.gl.shader: texture unit 40 outside 0 to 31"));
    // A new description frees the textures the shader made, and leaves the others.
    s.read(doc(""));
    // The empty document has no textures, so the slots must be cleared even though nothing
    // replaces them.
    EXPECT_EQ(s.x->textures[0], nullptr);
    EXPECT_EQ(tzl_object_findregistered(gensym("own")), nullptr);
    EXPECT_EQ(tzl_object_findregistered(gensym("shader_test_named")), named);
    // The shader left this texture alone, so the test has to free it.
    tzl_object_free(named);
}

// File names written in a document are held to a stricter rule than the path a caller passes in:
// absolute names and names with ".." are reported as not found. Both the source and the object
// attribute go through it.
TEST(ShaderDescription, ProgramFilesFromADocumentStayInTheirFolders)
{
    Shader s;
    ConsoleCapture cap;
    EXPECT_EQ(s.read(doc(language("glsl", "1.2",
                                  "<program name=\"fp\" type=\"fragment\" source=\"/etc/hostname\"/>"))),
              TZL_SHADER_EROR);
    EXPECT_TRUE(has(cap.texts(), "tzl.gl.shader: can't find file /etc/hostname"));
    // The program keeps its slot after the failure, with a valid handle to empty text. The handle
    // is dereferenced once to reach the characters.
    EXPECT_EQ(std::string(*s.x->programs[TZL_SHADER_SLOT_FRAGMENT]->source), "");
    cap.clear();
    EXPECT_EQ(
        s.read(doc(language("glsl", "1.2", "<program name=\"fp\" type=\"fragment\" object=\"../x.glsl\"/>"))),
        TZL_SHADER_EROR);
    EXPECT_TRUE(has(cap.texts(), "tzl.gl.shader: can't find file ../x.glsl"));
}

TEST(ShaderDescription, FilesReadOnceAndProgramsBesideThem)
{
    // Declared before the shader, so the shader is destroyed first and the folder with its files
    // goes last.
    Folder folder;
    folder.write("beside.fp.glsl", "void main(){gl_FragColor=vec4(0.5);}\n");
    const std::string tzs = folder.write(
        "beside.tzs", doc("<param name=\"k\" type=\"float\" default=\"1\"/>" +
                          language("glsl", "1.2",
                                   "<bind param=\"k\" program=\"fp\"/>"
                                   "<program name=\"fp\" type=\"fragment\" source=\"beside.fp.glsl\"/>")));
    Shader s;
    atom file = sym(tzs.c_str());
    // The caller's own path may be absolute, and the bare program name inside the document is then
    // found in the same folder.
    ASSERT_EQ(tzl_gl_shader_read_tzs(s.x, nullptr, 1, &file), 0);
    tzl_gl_shader_program *fp = s.x->programs[TZL_SHADER_SLOT_FRAGMENT];
    EXPECT_EQ(std::string(*fp->source), "void main(){gl_FragColor=vec4(0.5);}\n");
    EXPECT_EQ(s.x->file, gensym(tzs.c_str()));
    EXPECT_EQ(s.x->description_folder, 0);
    // The key joins the description's path and the program's name, so two descriptions can each
    // have an "fp" without sharing a key.
    EXPECT_EQ(fp->key, gensym((tzs + ":fp").c_str()));
    // Started only after the good read, so the list below holds nothing but the messages of the
    // missing file.
    ConsoleCapture cap;
    atom missing = sym("no-such-description.tzs");
    EXPECT_EQ(tzl_gl_shader_read_tzs(s.x, nullptr, 1, &missing), TZL_SHADER_EROR);
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{"tzl.gl.shader: can't find file no-such-description.tzs"});
}

TEST(ShaderDescription, HeldValuesResentOnAnUnchangedRead)
{
    Folder folder;
    const std::string tzs = folder.write(
        "k.tzs", doc("<param name=\"k\" type=\"float\" default=\"1\"/>" +
                     language("glsl", "1.2",
                              (std::string("<bind param=\"k\" program=\"fp\"/>") + kGoodGlsl).c_str())));
    Shader s;
    // Held by the shader, since no description is loaded. It wins over the default of 1 when k
    // appears.
    s.param({sym("k"), num(4)});
    atom file = sym(tzs.c_str());
    ASSERT_EQ(tzl_gl_shader_read_tzs(s.x, nullptr, 1, &file), 0);
    tzl_gl_shader_param *k = s.get("k");
    EXPECT_EQ(floats(k), std::vector<float>{4});
    atom one = num(1);
    // Writes to the parameter directly and bypasses the shader, so the held value remains 4 while
    // k becomes 1.
    tzl_gl_shader_param_setvalueof(k, nullptr, 1, &one);
    ASSERT_EQ(tzl_gl_shader_read_tzs(s.x, nullptr, 1, &file), 0);
    // The same address shows that the parameter survived the second read and was not built anew.
    EXPECT_EQ(s.get("k"), k);                     // not parsed again
    EXPECT_EQ(floats(k), std::vector<float>{4});  // the held value sent again
}

}  // namespace
