// The reference lookup: documented names, which methods documentation leaves out, the
// attribute names of a class, reference-page names, and the information dictionaries
// that come from a registered documentation source.
#include "ruv/refpage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/classinfo.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// The object header comes first, so one pointer serves both as the `object *` the library works
// with and as the `Named *` the methods receive.
struct Named {
    object ob;
};

void named_refpagename(Named *, char *buffer)
{
    // No buffer size is passed, so the caller must bring enough room. This name takes 21 bytes
    // with its terminator, and the test below offers 256.
    std::strcpy(buffer, "rp_written_by_object");
}
void named_helpname(Named *, char *buffer)
{
    // This is the name that "undocumentedfor" lists are matched against in the methods test.
    std::strcpy(buffer, "rp_helped");
}

ruvclass *named_class()
{
    // Built and registered on the first call and shared from then on, so the tests can run in any
    // order without registering the class twice.
    static ruvclass *c = [] {
        ruvclass *r = class_new("refpage_test_named", nullptr, nullptr, sizeof(Named), nullptr, 0);
        // Marked atomtype_cant because these methods take a raw `char *` and not atoms.
        class_addmethod(r, reinterpret_cast<method>(named_refpagename), "refpagename", atomtype_cant, 0);
        class_addmethod(r, reinterpret_cast<method>(named_helpname), "helpname", atomtype_cant, 0);
        // The two attributes are there for their names, which the attribute test lists. Their
        // values are never read.
        class_addattr(r, attr_offset_new("rp_one", gensym("long"), 0, nullptr, nullptr, 0));
        class_addattr(r, attr_offset_new("rp_two", gensym("long"), 0, nullptr, nullptr, 0));
        class_register(gensym("nobox"), r);
        return r;
    }();
    return c;
}

TEST(RefpageNames, ObjectsAreDocumentedUnderTheirHelpNames)
{
    // Each entry gives the object's name, its file and its help name. The entries for
    // "tzl.qt.movie" and the two "mc." names have help names as well, yet those names are expected
    // back unchanged, so an entry alone does not decide the result.
    nametab_add(gensym("rp_gate"), gensym("rp_gatefile"), gensym("rp_gatehelp"), 0);
    nametab_add(gensym("tzl.qt.movie"), gensym("rp_moviefile"), gensym("rp_moviehelp"), 0);
    nametab_add(gensym("mc.rp_wrapped"), gensym("mc.wrapper~"), gensym("rp_wrapped"), 0);
    nametab_add(gensym("mc.rp_own"), gensym("rp_ownfile"), gensym("rp_ownhelp"), 0);
    auto *named = static_cast<object *>(object_alloc(named_class()));
    // "mc.rp_own" appears twice on purpose: without an object the name comes back as it is, while
    // with one the object's own refpagename method decides.
    const struct {
        const char *name;
        object *x;
        const char *documented;
    } cases[] = {
        {"jpatcher", nullptr, "patcher"},
        {"rp_unknown", nullptr, "rp_unknown"},
        {"rp_gate", nullptr, "rp_gatehelp"},
        {"tzl.qt.movie", nullptr, "tzl.qt.movie"},
        {"mc.rp_wrapped", nullptr, "mc.rp_wrapped"},
        {"mc.rp_own", nullptr, "mc.rp_own"},
        {"mc.rp_own", named, "rp_written_by_object"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(object_refpage_objname2objname_impl(gensym(c.name), c.x)->name, c.documented) << c.name;
    EXPECT_STREQ(object_refpage_objname2objname(gensym("rp_gate"))->name, "rp_gatehelp");

    char page[256] = "untouched";
    object_getrefpagefilename(named, page);
    EXPECT_STREQ(page, "rp_written_by_object");
    // A dictionary object supplies neither name, so both calls must leave the buffer alone.
    // Sharing one buffer lets a single check cover the two.
    object *plain = static_cast<object *>(object_new(gensym("nobox"), gensym("dictionary")));
    std::strcpy(page, "untouched");
    object_getrefpagefilename(plain, page);
    object_gethelpfilename(plain, page);
    EXPECT_STREQ(page, "untouched");
    EXPECT_EQ(object_gethelpfiletab(), gensym(""));
    object_free(plain);
    object_free(named);
}

void method_m(Named *) {}

// The method object of a new class's one method, with the attribute given.
object *method_with(int n, const char *attribute, const char *type, const char *value)
{
    // The number becomes part of the class name, so each call needs one not used before. A class
    // of its own for each method also keeps one case's attribute from reaching another.
    const std::string name = "refpage_test_method" + std::to_string(n);
    ruvclass *c = class_new(name.c_str(), nullptr, nullptr, sizeof(Named), nullptr, 0);
    class_addmethod(c, reinterpret_cast<method>(method_m), "m", 0);
    class_register(gensym("nobox"), c);
    object *m = class_getmethod_object(c, gensym("m"));
    // Without an attribute name the method object stays plain. Otherwise the text is parsed as the
    // given type, so "rp_a rp_helped" becomes a list of two names.
    if (m && attribute) object_addattr_parse(m, attribute, gensym(type), 0, value);
    return m;
}

TEST(RefpageMethods, DocumentationLeavesOutWhatTheMethodsSay)
{
    auto *named = static_cast<object *>(object_alloc(named_class()));
    std::string past32;
    // 32 names that do not match come first, which puts the matching "rp_helped" in 33rd place.
    // The case that uses this string expects 0. The string must not change after the table has
    // taken its c_str().
    for (int i = 0; i < 32; ++i) past32 += "rp_other" + std::to_string(i) + " ";
    past32 += "rp_helped";
    // The flags are what the caller passes for the lookup. 0x200 lets a wrapper method count as
    // documented and 0x400 does the same for a snapshot method; with flags 0 both are left out.
    const struct {
        const char *name;
        const char *attribute;
        const char *type;
        const char *value;
        long flags;
        long undocumented;
    } cases[] = {
        {"plain", nullptr, nullptr, nullptr, 0, 0},
        {"undocumented", "undocumented", "long", "1", 0, 1},
        {"obsolete", "obsolete", "long", "1", 0, 1},
        {"wrapper, flags 0", "mcwrappermethod", "long", "1", 0, 1},
        {"wrapper, flags 0x200", "mcwrappermethod", "long", "1", 0x200, 0},
        {"snapshot, flags 0", "snapshot", "long", "1", 0, 1},
        {"snapshot, flags 0x400", "snapshot", "long", "1", 0x400, 0},
        {"undocumented for this help name", "undocumentedfor", "atom", "rp_a rp_helped", 0, 1},
        {"undocumented for others", "undocumentedfor", "atom", "rp_a rp_b", 0, 0},
        {"the 33rd name is not read", "undocumentedfor", "atom", past32.c_str(), 0, 0},
    };
    // The count runs on past the loop, so the methods made afterwards get fresh class names too.
    int n = 0;
    for (const auto &c : cases) {
        object *m = method_with(n++, c.attribute, c.type, c.value);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(object_refpage_method_is_undocumented(named, m, c.flags), c.undocumented) << c.name;
    }
    object *plain = method_with(n++, nullptr, nullptr, nullptr);
    EXPECT_EQ(object_refpage_method_is_groupreference(named, plain), 0);
    EXPECT_EQ(object_refpage_method_is_groupreference(named, method_with(n++, "groupreference", "long", "1")),
              1);
    // Without a help name of its own an object never matches "undocumentedfor".
    object *listed = method_with(n++, "undocumentedfor", "atom", "rp_helped");
    object *other = static_cast<object *>(object_new(gensym("nobox"), gensym("dictionary")));
    EXPECT_EQ(object_refpage_method_is_undocumented(other, listed, 0), 0);
    object_free(other);
    object_free(named);
}

TEST(RefpageAttributes, AClassGivesItsOwnAttributeNamesUnlessItHasNone)
{
    long count = 0;
    symbol **names = nullptr;
    EXPECT_EQ(class_attr_getnames(named_class(), &count, &names), 0);
    std::vector<std::string> got;
    for (long i = 0; i < count; ++i) got.push_back(names[i]->name);
    // Sorted so that the check does not depend on the order in which the class lists its
    // attributes.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"rp_one", "rp_two"}));
    // The array belongs to the caller and is freed here. The symbols it points to are not, and
    // their text has already been copied.
    sysmem_freeptr(names);

    ruvclass *bare = class_new("refpage_test_bare", nullptr, nullptr, sizeof(Named), nullptr, 0);
    // The class does get an attribute on the next line. The flag is what keeps its name from being
    // listed.
    bare->flags |= CLASS_FLAG_NOATTRIBUTES;
    class_addattr(bare, attr_offset_new("rp_hidden", gensym("long"), 0, nullptr, nullptr, 0));
    // The count of 7 and the address are only marks to recognise, and the pointer is never
    // followed. The call still returns 0 but must write to neither.
    count = 7;
    symbol **kept = reinterpret_cast<symbol **>(&count);
    names = kept;
    EXPECT_EQ(class_attr_getnames(bare, &count, &names), 0);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(names, kept);
}

dictionary *documentation(symbol *name_space, symbol *classname)
{
    // Symbols can be compared by pointer because gensym gives the same symbol for the same text.
    // Anything but this one class in "box" has no documentation.
    if (name_space != gensym("box") || classname != gensym("rp_documented")) return nullptr;
    // A new dictionary is made on each call, and the test frees each one it receives.
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("digest"), gensym("Counts things"));
    return d;
}

TEST(RefpageInformation, DictionariesComeFromTheRegisteredSourceAndSurviveAClearedCache)
{
    object_refpage_init();
    EXPECT_EQ(object_refpage_get_class_info_fromclassname(gensym("rp_documented")), nullptr);
    // The previous source is kept so that it can be put back at the end, as this setting outlasts
    // the test.
    classinfo_provider old = object_refpage_setclassinfoprovider(documentation);
    dictionary *d = object_refpage_get_class_info_fromclassname(gensym("rp_documented"));
    ASSERT_NE(d, nullptr);
    symbol *digest = nullptr;
    dictionary_getsym(d, gensym("digest"), &digest);
    EXPECT_EQ(digest, gensym("Counts things"));
    object_free(d);
    // The first dictionary is already freed here, so the next lookup must succeed with neither it
    // nor the cache to lean on.
    object_refpage_invalidate_cache();
    d = object_refpage_get_class_info_fromclassname(gensym("rp_documented"));
    ASSERT_NE(d, nullptr);
    object_free(d);
    EXPECT_EQ(object_refpage_get_class_info_fromclassname(gensym("rp_undocumented")), nullptr);
    EXPECT_EQ(object_refpage_get_fallback_dictionary_item(nullptr, gensym("methods")), nullptr);
    object_refpage_setclassinfoprovider(old);
    // Freed to check that clearing the cache is harmless in that state, then set up again so that
    // later tests find the lookup ready.
    object_refpage_free();
    object_refpage_invalidate_cache();  // no provider: nothing happens
    object_refpage_init();
}

}  // namespace
