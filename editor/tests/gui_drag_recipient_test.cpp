// The application's drag and a component that takes drops, with a recording receiver:
// the text form and what it names, roles of texts and colours dragged in from other
// programs, file drags kept while their names stay the same, role matching, and the
// messages of interest, hovering, dropping and failed drops.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/components/drag_recipient.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

std::vector<std::string> g_log;
bool g_accept = true;

// Copies each name into a string before releasing the atom array, because jdrag_attribute_getnames
// leaves the caller to free it with sysmem_freeptr. The order of the drag's items is kept, which
// the file drag test relies on.
std::vector<std::string> names(jdrag *d)
{
    long n = 0;
    atom *av = nullptr;
    jdrag_attribute_getnames(d, &n, &av);
    std::vector<std::string> out;
    for (long i = 0; i < n; ++i) out.push_back(atom_getsym(av + i)->name);
    if (av) sysmem_freeptr(av);
    return out;
}

// The call is logged before the answer is chosen, so a refused drag still shows that the receiver
// was asked. Accepting also adds an action to the drag; with g_accept false nothing is added, and
// the later drop is expected as "dragfail" instead of "dragdrop".
long rec_acceptsdrag(object *, jdrag *d, void *)
{
    g_log.push_back("acceptsdrag");
    if (g_accept) jdrag_add(d, nullptr, S("drag_newobj_message"), "Make %s", nullptr);
    return g_accept ? 1 : 0;
}

void rec_dragenter(object *, jdrag *, void *, void *, long x, long y)
{
    g_log.push_back("dragenter " + std::to_string(x) + " " + std::to_string(y));
}

// Puts the names held at the moment of the drop into the same log line, so one entry such as
// "dragdrop 7 8 [print x; y]" checks both the position and the contents.
void rec_dragdrop(object *, jdrag *d, void *, void *, long x, long y)
{
    std::string line = "dragdrop " + std::to_string(x) + " " + std::to_string(y);
    for (const std::string &n : names(d)) line += " [" + n + "]";
    g_log.push_back(line);
}

void rec_dragexit(object *, jdrag *, void *, void *)
{
    g_log.push_back("dragexit");
}

void rec_dragfail(object *, jdrag *, void *)
{
    g_log.push_back("dragfail");
}

// The class is built and registered on the first call and reused afterwards, while each call
// allocates a new instance that the caller must free. Methods added as atomtype_cant get their
// arguments untyped, so the parameters of the rec_ functions must match what the sender passes.
object *recorder()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("droprecorder", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(rec_acceptsdrag), "acceptsdrag", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(rec_dragenter), "dragenter", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(rec_dragdrop), "dragdrop", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(rec_dragexit), "dragexit", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(rec_dragfail), "dragfail", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

// juce::Component is listed first among the bases, so it is already constructed when DragRecipient
// is given the pointer to it. The receiver is only borrowed: whoever made it frees it.
class Target : public juce::Component, public DragRecipient {
public:
    explicit Target(object *receiver) : DragRecipient(this), receiver_(receiver) {}
    object *getDragReceiver() override { return receiver_; }
    void *getDragReference() override { return this; }

private:
    object *receiver_;
};

class GuiDragRecipient : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        g_log.clear();
        g_accept = true;
        rec = recorder();
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp has skipped the test, and then rec is still null.
        if (rec) object_free(rec);
    }
    object *rec = nullptr;
};

}  // namespace

TEST_F(GuiDragRecipient, DraggedTextsAreLinksNamedObjectsOrColours)
{
    // For "object:" texts the rest is kept whole as the name, spaces and semicolons included. For
    // colours the space after the colon matters: "color: ff0000ff" reads as 0, 0, 1, 1, while the
    // form without it keeps the role "color" but gives four zeros.
    struct Case {
        const char *text;
        const char *role;
        const char *name;
        std::vector<double> colour;  // empty: not a colour
    } cases[] = {
        {"object:print", "object", "print", {}},
        {"object:print hello; bad", "object", "print hello; bad", {}},
        {"http://example.invalid/x", "url", "", {}},
        {"color: ff0000ff", "color", "", {0, 0, 1, 1}},
        {"color:ff0000ff", "color", "", {0, 0, 0, 0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        jdrag *d = jdrag_fromstring(DragRecipient::textDragDescription(k.text).toRawUTF8());
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(jdrag_itemcount(d), 1);
        object *item = jdrag_getobject(d, 0);
        EXPECT_STREQ(object_attr_getsym(item, S("dragrole"))->name, k.role);
        EXPECT_EQ(jdrag_matchdragrole(d, S(k.role), 0), 1);
        if (k.colour.empty()) {
            EXPECT_EQ(names(d), (std::vector<std::string>{k.name}));
        } else {
            double c[4] = {-1, -1, -1, -1};
            object_attr_getdouble_array(item, S("color"), 4, c);
            EXPECT_EQ(std::vector<double>(c, c + 4), k.colour);
        }
    }
    // Two colours equal at 8 bits are one drag: only the label changes.
    jdrag *first = jdrag_fromstring(jdrag_color_tostring(S("bgcolor"), 0.5, 0.25, 0, 1));
    object *item = jdrag_getobject(first, 0);
    // On a scale of 255, 0.5 is 127.5 and 0.5001 is about 127.53, so both reds fall on the same
    // 8-bit value. The item pointer is compared to show that the drag was kept, not rebuilt with
    // equal contents.
    jdrag *again = jdrag_fromstring(jdrag_color_tostring(S("textcolor"), 0.5001, 0.25, 0, 1));
    EXPECT_EQ(jdrag_getobject(again, 0), item);
    EXPECT_STREQ(object_attr_getsym(item, S("label"))->name, "textcolor");
    double c[4] = {};
    object_attr_getdouble_array(item, S("color"), 4, c);
    EXPECT_DOUBLE_EQ(c[0], 0.5) << "the first colour's values remain";
}

TEST_F(GuiDragRecipient, OnlyTheDragsOwnTextNamesIt)
{
    jdrag *d = jdrag_new();
    EXPECT_EQ(jdrag_fromstring(jdrag_tostring(d)), d);
    // Texts shaped like an address must not be taken for a pointer to a drag. Only the text made
    // by jdrag_tostring leads back to it.
    for (const char *text : {"0x10", "0xdeadbeef", "hello", "", "0x"})
        EXPECT_EQ(jdrag_fromstring(text), nullptr);
}

TEST_F(GuiDragRecipient, RoleMatchingOfEveryOrSomeItem)
{
    jdrag *d = jdrag_fromstring(jdrag_url_tostring("object:print"));
    object *plain = recorder();  // no "dragrole"
    jdrag_addsource(d, plain, nullptr);
    // The last argument picks the rule: 0 wants the role on every item, 1 is content with one. The
    // item without a role therefore fails the first call and not the second.
    EXPECT_EQ(jdrag_matchdragrole(d, S("object"), 0), 0) << "the second item has no role";
    EXPECT_EQ(jdrag_matchdragrole(d, S("object"), 1), 1);
    EXPECT_EQ(jdrag_matchdragrole(d, S("url"), 1), 0);
    // The result is not needed: starting a new drag empties the one d already points to. It also
    // drops the reference to plain before that object is freed below.
    jdrag_new();
    EXPECT_EQ(jdrag_matchdragrole(d, S("object"), 0), 0) << "no items";
    object_free(plain);
}

TEST_F(GuiDragRecipient, TheSameFilesKeepOneDragAndAnotherOrderMakesANewOne)
{
    // The atom vectors must outlive the calls that read them through data(). The space in the
    // second path shows that a name is not split into two.
    const std::vector<atom> ab = DragRecipient::fileNames({"/tmp", "/tmp/b c"});
    const std::vector<atom> ba = DragRecipient::fileNames({"/tmp/b c", "/tmp"});
    long isnew = 0;
    jdrag *d = jdrag_filedrag(2, const_cast<atom *>(ab.data()), &isnew);
    EXPECT_EQ(isnew, 1);
    object *item = jdrag_getobject(d, 0);
    EXPECT_EQ(names(d), (std::vector<std::string>{"/tmp", "/tmp/b c"}));
    // The role comes from the disk: /tmp is an existing directory and so a "folder", while the
    // other path gets "file".
    EXPECT_STREQ(object_attr_getsym(item, S("dragrole"))->name, "folder");
    EXPECT_STREQ(object_attr_getsym(jdrag_getobject(d, 1), S("dragrole"))->name, "file");
    jdrag_filedrag(2, const_cast<atom *>(ab.data()), &isnew);
    EXPECT_EQ(isnew, 0);
    EXPECT_EQ(jdrag_getobject(d, 0), item);
    // The comparison goes by position, so the same two names swapged count as another drag.
    jdrag_filedrag(2, const_cast<atom *>(ba.data()), &isnew);
    EXPECT_EQ(isnew, 1);
    EXPECT_EQ(names(d), (std::vector<std::string>{"/tmp/b c", "/tmp"}));

    // A name too long to keep whole is refused, not cut.
    const std::vector<atom> longone =
        DragRecipient::fileNames({"/tmp/" + juce::String::repeatedString("x", 3000)});
    EXPECT_TRUE(longone.empty());
}

TEST_F(GuiDragRecipient, TheReceiverHearsInterestHoverDropsAndFailures)
{
    Target target(rec);
    target.setBounds(0, 0, 200, 100);
    EXPECT_TRUE(target.isInterestedInTextDrag("object:print x; y"));
    // The drag set up while asking for interest serves the hover and the drop too: "acceptsdrag"
    // is expected once in the log, ahead of the rest.
    target.textDragEnter("object:print x; y", 5, 6);
    target.textDropped("object:print x; y", 7, 8);
    target.textDragExit("object:print x; y");
    EXPECT_EQ(g_log, (std::vector<std::string>{"acceptsdrag", "dragenter 5 6", "dragdrop 7 8 [print x; y]",
                                               "dragexit"}));

    g_log.clear();
    g_accept = false;
    EXPECT_FALSE(target.isInterestedInFileDrag({"/tmp/a"}));
    // JUCE would not send these calls to a target that showed no interest; the test makes them
    // directly. Hovering is still reported, and the refusal shows only at the drop, which becomes
    // "dragfail".
    target.fileDragEnter({"/tmp/a"}, 1, 2);
    target.filesDropped({"/tmp/a"}, 3, 4);
    EXPECT_EQ(g_log, (std::vector<std::string>{"acceptsdrag", "dragenter 1 2", "dragfail"}));

    // A receiver without "acceptsdrag" takes nothing.
    object *plain = static_cast<object *>(object_new_typed(S("nobox"), S("dictionary"), 0, nullptr));
    Target deaf(plain);
    EXPECT_FALSE(deaf.isInterestedInTextDrag("hello"));
    object_free(plain);
}
