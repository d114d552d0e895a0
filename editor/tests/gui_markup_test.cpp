// Markup text: how the layout turns tags into styled runs and links, and how the
// markup box keeps its text, reports bad markup and acts on a clicked link.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/components/markup_component.h"
#include "editor/components/markup_quickparse.h"
#include "editor/tests/box_view_support.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/markup.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// What one character of the laid-out text looks like.
struct Style {
    // These defaults are also what style_at answers when no run holds the character.
    bool bold = false, italic = false, underline = false;
    float height = 0;
    juce::uint32 argb = 0;
};

// The index counts characters of the laid-out text, not of the markup. A word that is not in the
// text gives -1 from at(), which no run holds, so a wrong word is reported here instead of being
// read from some other run.
Style style_at(const HypertextComponent &view, int index)
{
    const juce::AttributedString &s = view.getAttributedString();
    for (int i = 0; i < s.getNumAttributes(); ++i) {
        const auto &a = s.getAttribute(i);
        if (a.range.contains(index))
            return {a.font.isBold(), a.font.isItalic(), a.font.isUnderlined(), a.font.getHeight(),
                    a.colour.getARGB()};
    }
    ADD_FAILURE() << "no run holds character " << index;
    return {};
}

// The height the program draws Arial at that size in.
float arial(double size)
{
    // The program's own font maker gives the expected height, because a JUCE font height need not
    // equal the size asked for.
    return jfont_make_juce_font("Arial", false, false, size).getHeight();
}

// The colours are ARGB with the alpha byte first, so all three are opaque.
constexpr juce::uint32 kBlack = 0xff000000, kBlue = 0xff0000ff, kRed = 0xffff0000;

class GuiMarkup : public testing::Test {
protected:
    void SetUp() override
    {
        markup_initclass();
        component = std::make_unique<MarkupComponent>(nullptr, true);
        // The component is not on the desktop, so it gets a size here to have an area to lay text
        // out in.
        component->setSize(400, 300);
        elements = hashtab_new(0);
    }
    void TearDown() override
    {
        long n = 0;
        symbol **keys = nullptr;
        // The keys come back as an array that the caller has to free, separately from the elements
        // they name.
        if (hashtab_getkeys(elements, &n, &keys) == RUV_ERR_NONE && keys) {
            for (long i = 0; i < n; ++i) {
                void *e = nullptr;
                hashtab_lookup(elements, keys[i], &e);
                // The elements are plain memory and not objects, so each is freed by hand.
                sysmem_freeptr(e);
            }
            sysmem_freeptr(keys);
        }
        // hashtab_chuck frees the table without touching what it holds. The elements are already
        // gone by now, so a call that also freed the contents would free them twice.
        hashtab_chuck(elements);
    }

    // A layout object for the view, the fixture's styles and elements, and the text.
    object *layout_for(const std::string &text)
    {
        // The caller owns the layout and must free it. This function only prepares it: component,
        // styles, then text and elements. The parse itself is a separate message, so that pass()
        // can send it twice.
        object *layout = static_cast<object *>(object_new(gensym("nobox"), gensym("layout")));
        EXPECT_NE(layout, nullptr);
        if (!layout) return nullptr;
        // Both colours end with this function, before a parse is sent, so the layout has to have
        // read them during these calls.
        jrgba black = {0, 0, 0, 1}, blue = {0, 0, 1, 1};
        object_method(layout, gensym("setcomponent"), component.get());
        // Arial 12 in black is the base style that the tests expect wherever no tag changes it, as
        // arial(12) and kBlack.
        object_method(layout, gensym("setinitialfont"), gensym("Arial"), 12L, &black);
        // linkbold is read at every call, so a test can change the link style between two passes
        // by setting the member.
        object_method(layout, gensym("setlinkstyle"), linkbold, 1L, &blue);
        object_method(layout, gensym("initparsing"), text.c_str(), elements);
        return layout;
    }

    // Lays the text out and answers whether it parsed.
    bool lay_out(const std::string &text)
    {
        object *layout = layout_for(text);
        if (!layout) return false;
        // The answer is a pointer used as a flag: null means that the text did not parse to its
        // end.
        const bool ok = object_method(layout, gensym("parse")) != nullptr;
        component->resized();
        // The layout can go before the checks run, because they read the text and its runs from
        // the component's view.
        object_free(layout);
        return ok;
    }
    // One pass and what it leaves: the view's text, runs and links, the error of the
    // parse, and what a second parse of the same text answers.
    struct Pass {
        // ok and error belong to the first parse, again and againerror to the second one on the
        // same layout object.
        bool ok = false, again = false;
        long error = 0, line = 0, againerror = 0;
        std::string why, shown;
    };
    Pass pass(const std::string &text)
    {
        Pass p;
        object *layout = layout_for(text);
        if (!layout) return p;
        p.ok = object_method(layout, gensym("parse")) != nullptr;
        const char *why = nullptr;
        // The error code comes back as the method's return value and is cast to a number, while
        // the line and the message are written through the pointers.
        p.error = reinterpret_cast<long>(object_method(layout, gensym("geterror"), &p.line, &why));
        // The message is copied now, because the second parse may set another and the layout that
        // gave it is freed at the end.
        p.why = why ? why : "(none)";
        const juce::AttributedString &s = view().getAttributedString();
        // Text, runs and links are flattened into one string, so that a single comparison covers
        // them all and a mismatch prints readably. This must happen before the second parse can
        // change the view.
        p.shown = s.getText().toStdString() + "\n";
        for (int i = 0; i < s.getNumAttributes(); ++i) {
            const auto &a = s.getAttribute(i);
            p.shown += std::to_string(a.range.getStart()) + "-" + std::to_string(a.range.getEnd()) + " " +
                       a.font.getTypefaceName().toStdString() + " " +
                       a.font.getTypefaceStyle().toStdString() + " " + std::to_string(a.font.getHeight()) +
                       (a.font.isUnderlined() ? " u " : " ") + a.colour.toString().toStdString() + "\n";
        }
        for (int i = 0; i < view().getNumLinks(); ++i) {
            const HypertextComponent::Link *l = view().getLink(i);
            p.shown += "link " + l->text.toStdString() + "|" + l->target.toStdString() + "|" +
                       l->tooltip.toStdString() + "|" + std::to_string(l->start) + "-" +
                       std::to_string(l->end) + "\n";
        }
        // No new initparsing comes first, so this records what a layout answers when its text has
        // already been read.
        p.again = object_method(layout, gensym("parse")) != nullptr;
        long line = 0;
        p.againerror = reinterpret_cast<long>(object_method(layout, gensym("geterror"), &line, &why));
        object_free(layout);
        return p;
    }
    // The flags keep the order of element_new: link, bold, italic, underline. The format takes the
    // element's content at %s, so "object %s" around metro gives the target "object metro".
    // Without a colour the element gets a null pointer and not black. The table keeps the element
    // until TearDown frees it.
    void define(const char *name, const char *format, long link, long bold, long italic, long underline,
                const char *colour = nullptr)
    {
        jrgba c = {0, 0, 0, 0};
        if (colour) layout_hexcolorstring2jrgba(colour, &c);
        hashtab_store_safe(
            elements, gensym(name),
            element_new(gensym(name), gensym(format), link, bold, italic, underline, colour ? &c : nullptr));
    }
    HypertextComponent &view() { return *component->getLayout(); }
    std::string text() { return view().getText().toStdString(); }
    // This finds the first occurrence, so a word looked up here must not appear earlier in the
    // text, not even inside another word.
    int at(const char *word) { return view().getText().indexOf(word); }

    std::unique_ptr<MarkupComponent> component;
    hashtab *elements = nullptr;
    long linkbold = 0;
};

TEST_F(GuiMarkup, TagsGiveRunsInTheStyleInForceBeforeEachTag)
{
    ASSERT_TRUE(lay_out("<b>bold</b> plain"));
    EXPECT_EQ(text(), "bold plain");
    EXPECT_TRUE(style_at(view(), at("bold")).bold);
    EXPECT_FALSE(style_at(view(), at("plain")).bold);

    ASSERT_TRUE(lay_out("<B>x</B>y"));  // tags match in lower case
    // A space is put between the closed element and the word after it although the markup has
    // none, so y is at index 2. Punctuation gets no such space, as the link and element tests
    // show.
    EXPECT_EQ(text(), "x y");
    EXPECT_TRUE(style_at(view(), 0).bold);
    EXPECT_FALSE(style_at(view(), 2).bold);

    ASSERT_TRUE(lay_out("one<br/>two"));
    // A break is kept as a carriage return, not as a newline.
    EXPECT_EQ(text(), "one\rtwo");
    EXPECT_FALSE(lay_out("<br>"));

    ASSERT_TRUE(
        lay_out("<font size='18'>big <font color='#ff0000'>red</font></font> <font color='red'>k</font>"));
    // The inner font tag names only a colour, so red keeps the size 18 of the tag around it. After
    // both close, k is back at the base size of 12.
    EXPECT_FLOAT_EQ(style_at(view(), at("big")).height, arial(18));
    EXPECT_FLOAT_EQ(style_at(view(), at("red")).height, arial(18));
    EXPECT_EQ(style_at(view(), at("red")).argb, kRed);
    EXPECT_EQ(style_at(view(), at("k")).argb, kBlack);  // not a colour string: opaque black
    EXPECT_FLOAT_EQ(style_at(view(), at("k")).height, arial(12));

    ASSERT_TRUE(lay_out("  spaced \n\t out  "));
    // Whitespace at the start disappears, while a run at the end still leaves one space.
    EXPECT_EQ(text(), "spaced out ");
    // Whitespace folds to one space also where the parser hands the text over in pieces
    // (at entities and line ends), and text between single spaces passes unchanged.
    const struct {
        // Only space, tab, carriage return and newline fold; the byte 7f and the UTF-8 letters
        // pass through. The literals are split before "ber" because b and e are hex digits and
        // would be read as part of the escape \xbc.
        const char *markup, *shown;
    } folds[] = {
        {"one  two", "one two"},         {"tab\tend", "tab end"},
        {"x \t\r\n  y", "x y"},          {"a&amp; \n b", "a& b"},
        {"a &amp;&amp;  b", "a && b"},    {"plain words stay as they are", "plain words stay as they are"},
        {"abcdefghij\tklmnopqrstuvwxyz  0123456789\n\nend", "abcdefghij klmnopqrstuvwxyz 0123456789 end"},
        {"abcdefg  hijklmnopqrstu  vwxyzabcdefgh", "abcdefg hijklmnopqrstu vwxyzabcdefgh"},
        {"h\xc3\xa9llo w\xc3\xb6rld\t\xc3\xbc" "ber\x7f  dein", "h\xc3\xa9llo w\xc3\xb6rld \xc3\xbc" "ber\x7f dein"},
    };
    for (const auto &f : folds) {
        ASSERT_TRUE(lay_out(f.markup)) << f.markup;
        EXPECT_EQ(text(), f.shown) << f.markup;
    }
    // An empty text counts as parsed and replaces what the view showed before.
    ASSERT_TRUE(lay_out(""));
    EXPECT_EQ(text(), "");
}

TEST_F(GuiMarkup, EachPassStartsFromTheBaseStyle)
{
    // A pass that stops inside font elements, or nests them deeply, leaves nothing to the next.
    EXPECT_FALSE(lay_out("<font size='30' color='#ff0000'><b>x"));
    std::string deep;
    // Ten thousand open elements have to be remembered and closed again without a fixed limit on
    // depth, and the innermost size must still reach the text.
    for (int i = 0; i < 10000; ++i) deep += "<font size='20'>";
    deep += "d";
    for (int i = 0; i < 10000; ++i) deep += "</font>";
    ASSERT_TRUE(lay_out(deep));
    EXPECT_FLOAT_EQ(style_at(view(), 0).height, arial(20));
    // The first pass stopped with size 30, red and bold still open, so plain text in 12, black and
    // not bold shows that nothing was carried over.
    ASSERT_TRUE(lay_out("y"));
    EXPECT_FLOAT_EQ(style_at(view(), 0).height, arial(12));
    EXPECT_EQ(style_at(view(), 0).argb, kBlack);
    EXPECT_FALSE(style_at(view(), 0).bold);

    // More sizes in one text than a pass keeps fonts for: each run still has its own.
    std::string sizes;
    // The words run from s8 to s39. None of them is the start of another, so at() finds the right
    // run for each.
    for (int size = 8; size < 40; ++size)
        sizes += "<font size='" + std::to_string(size) + "'>s" + std::to_string(size) + "</font> ";
    ASSERT_TRUE(lay_out(sizes));
    for (int size = 8; size < 40; ++size) {
        const std::string word = "s" + std::to_string(size);
        EXPECT_FLOAT_EQ(style_at(view(), at(word.c_str())).height, arial(size)) << word;
    }
}

TEST_F(GuiMarkup, AViewKeepsItsFontsUntilTheFamiliesAreSettledAgain)
{
    ASSERT_TRUE(lay_out("<b>bold</b> plain"));
    // Fonts are asked for by the generation of the family settings. The text needs two, Arial 12
    // plain and Arial 12 bold.
    const size_t made = component->madeFonts(jfont_families_generation()).size();
    EXPECT_EQ(made, 2u);
    ASSERT_TRUE(lay_out("<b>again</b> plain"));
    // Another text in the same styles adds nothing, so the count stays at two.
    EXPECT_EQ(component->madeFonts(jfont_families_generation()).size(), made);
    // New faces may settle a family on another face: the fonts are made again.
    jfont_forget_resolved_families();
    // Forgetting the families moves the generation on, and the fonts made under the earlier one no
    // longer count.
    EXPECT_TRUE(component->madeFonts(jfont_families_generation()).empty());
    ASSERT_TRUE(lay_out("plain"));
    // Only the plain font is made again, because this text has no bold part: fonts are made when a
    // run needs them.
    EXPECT_EQ(component->madeFonts(jfont_families_generation()).size(), 1u);
    EXPECT_FLOAT_EQ(style_at(view(), 0).height, arial(12));
}

TEST_F(GuiMarkup, LinksTakeTheLinkStyleAndTheirTargets)
{
    // The two links differ in what surrounds them: bold around the first is replaced by the link
    // style, while italic around the second stays in force.
    ASSERT_TRUE(lay_out("<b>see <a href='x' title='tip'>this</a></b>. <i><a href='y'>tilt</a></i>"));
    EXPECT_EQ(text(), "see this. tilt");
    ASSERT_EQ(view().getNumLinks(), 2);
    EXPECT_EQ(view().getLink(0)->target, "x");
    EXPECT_EQ(view().getLink(0)->tooltip, "tip");
    const Style link = style_at(view(), at("this"));
    EXPECT_FALSE(link.bold);  // the link style's bold, not the bold depth
    EXPECT_TRUE(link.underline);
    EXPECT_EQ(link.argb, kBlue);
    EXPECT_TRUE(style_at(view(), at("tilt")).italic);

    // The layout made by the next pass picks this up, so links become bold without any tag for it.
    linkbold = 1;
    ASSERT_TRUE(lay_out("<link type='refpage' name='foo'>text</link> <link say='two words'>q</link>"));
    ASSERT_EQ(view().getNumLinks(), 2);
    // A link element's target is the word link followed by each attribute's name and value, with a
    // space after each. A value that holds a space is quoted, so that the target can be parsed
    // back into the same words.
    EXPECT_EQ(view().getLink(0)->target, "link type refpage name foo ");
    EXPECT_EQ(view().getLink(1)->target, "link say \"two words\" ");
    EXPECT_TRUE(style_at(view(), at("text")).bold);

    // An anchor without href leads nowhere, whatever came before it.
    ASSERT_TRUE(lay_out("<a href='first'>a</a> <a>b</a>"));
    ASSERT_EQ(view().getNumLinks(), 2);
    // An empty target, not "first", shows that the target of the earlier anchor is not reused.
    EXPECT_EQ(view().getLink(1)->target, "");
}

TEST_F(GuiMarkup, DefinedElementsMakeLinksOrStyledRuns)
{
    // o is a link and underlined; m is italic and red but no link. Between them they cover both
    // kinds of defined element.
    define("o", "object %s", 1, 0, 0, 1);
    define("m", "message %s", 0, 0, 1, 0, "#ff0000");
    ASSERT_TRUE(lay_out("see <o>metro</o> and <m>bang </m>."));
    // The space before the closing tag of m is dropped in front of the full stop, so the result is
    // "bang." without a gap.
    EXPECT_EQ(text(), "see metro and bang.");
    ASSERT_EQ(view().getNumLinks(), 1);
    EXPECT_EQ(view().getLink(0)->target, "object metro");
    EXPECT_TRUE(style_at(view(), at("metro")).underline);
    EXPECT_EQ(style_at(view(), at("metro")).argb, kBlue);  // no colour of its own: the link colour
    EXPECT_TRUE(style_at(view(), at("bang")).italic);
    EXPECT_EQ(style_at(view(), at("bang")).argb, kRed);

    // Tags in capitals and defined elements inside others close as they opened.
    ASSERT_TRUE(lay_out("<O>up</O> <b>in <m>k </m></b> z"));
    // The element defined as o is also found when written as O, opening and closing alike.
    EXPECT_EQ(text(), "up in k z");
    ASSERT_EQ(view().getNumLinks(), 1);
    EXPECT_EQ(view().getLink(0)->target, "object up");
    EXPECT_TRUE(style_at(view(), at("in")).bold);
    EXPECT_TRUE(style_at(view(), at("k")).italic);
    EXPECT_FALSE(style_at(view(), at("z")).bold);
    EXPECT_FALSE(style_at(view(), at("z")).italic);

    // The text is parsed inside a foo element, so defining foo as bold styles text that has no
    // tags of its own.
    define("foo", "%s", 0, 1, 0, 0);  // the wrapper element itself
    ASSERT_TRUE(lay_out("all of it"));
    EXPECT_TRUE(style_at(view(), 0).bold);
}

TEST_F(GuiMarkup, EscapedTextLaysOutAndLongTextIsKeptWhole)
{
    // A bare ampersand is not well-formed XML, which is why text has to be escaped before it is
    // laid out.
    EXPECT_FALSE(lay_out("a & b"));
    char *escaped = nullptr;
    // The function allocates the result and the test frees it.
    markup_escapedtext_util("a & b <c> \"d\"", &escaped);
    ASSERT_NE(escaped, nullptr);
    // Ampersand and angle brackets become four-digit character references, while quotes stay as
    // they are because they mean nothing special in running text.
    EXPECT_STREQ(escaped, "a &#0038; b &#0060;c&#0062; \"d\"");
    ASSERT_TRUE(lay_out(escaped));
    EXPECT_EQ(text(), "a & b <c> \"d\"");
    sysmem_freeptr(escaped);

    // With no space in 3000 characters, a piece lost or a space added where the text is handed
    // over would change the length.
    const std::string long_text(3000, 'w');
    ASSERT_TRUE(lay_out("<b>" + long_text + "</b>"));
    EXPECT_EQ(text().size(), 3000u);
}

TEST(MarkupColours, HexStringsGiveOpaqueColoursAndAnythingElseBlack)
{
    const struct {
        // The # is optional and capitals are accepted, but exactly six digits are needed, so the
        // short form #fff counts as no colour. In #ff8000 the green byte 80 is 128, giving 128 /
        // 255.
        const char *text;
        jrgba want;
    } cases[] = {
        {"#ff8000", {1, 128 / 255.0, 0, 1}},
        {"00FF00", {0, 1, 0, 1}},
        {"#fff", {0, 0, 0, 1}},
        {"red", {0, 0, 0, 1}},
        {"", {0, 0, 0, 1}},
    };
    for (const auto &c : cases) {
        // Starting from 9 in every field shows up a function that leaves any of them unset.
        jrgba got = {9, 9, 9, 9};
        layout_hexcolorstring2jrgba(c.text, &got);
        EXPECT_DOUBLE_EQ(got.red, c.want.red) << c.text;
        EXPECT_DOUBLE_EQ(got.green, c.want.green) << c.text;
        EXPECT_DOUBLE_EQ(got.blue, c.want.blue) << c.text;
        EXPECT_DOUBLE_EQ(got.alpha, c.want.alpha) << c.text;
    }
}

// ---- the quick reader ----

// What a reader reports, as one line: tags with their attributes, and the character
// data (pieces of it join).
void heard_start(void *data, const char *name, const char **attributes)
{
    // The attributes come as name, value, name, value and end with a null name; the array itself
    // may be null. Values are written without quotes, so href='t' is heard as href=t.
    std::string &s = *static_cast<std::string *>(data);
    s += '<';
    s += name;
    for (const char **a = attributes; a && a[0]; a += 2) s += std::string(" ") + a[0] + "=" + a[1];
    s += '>';
}
void heard_end(void *data, const char *name)
{
    *static_cast<std::string *>(data) += std::string("</") + name + ">";
}
void heard_chars(void *data, const char *text, int length)
{
    // The text is not null-terminated, so the length decides. Appending hides where one piece ends
    // and the next begins, which leaves the reader free to split the text as it likes.
    static_cast<std::string *>(data)->append(text, static_cast<size_t>(length));
}

// Answers what was heard, or "declined".
std::string quick_read(const std::string &document, MarkupQuickScratch &scratch)
{
    // Anything heard before the reader gave up is dropped, because a declined document is read
    // again from the start by the other parser.
    std::string heard;
    if (!markup_quickparse(document.data(), document.size(), &heard, heard_start, heard_end, heard_chars,
                           scratch))
        return "declined";
    return heard;
}

TEST(MarkupQuickReader, ReadsPlainMarkupAndDeclinesTheRest)
{
    const struct {
        // Character references come out as UTF-8, so &#233; is the two bytes c3 a9. An empty
        // element is heard as a start and an end. A carriage return, alone or before a newline,
        // becomes one newline, so in "c\n\rd" there are two line ends and not one.
        const char *document, *heard;
    } read[] = {
        {"<foo>plain</foo>", "<foo>plain</foo>"},
        {"<foo><b>x</b> <a href='t' title=\"q r\">y</a></foo>",
         "<foo><b>x</b> <a href=t title=q r>y</a></foo>"},
        {"<foo>a &amp; &lt;b&gt; &quot;&apos;</foo>", "<foo>a & <b> \"'</foo>"},
        {"<foo>&#0038;&#x3c;&#233;&#x1F600;&#9;</foo>", "<foo>&<\xc3\xa9\xf0\x9f\x98\x80\t</foo>"},
        {"<foo>one<br/>two<br />three</foo>", "<foo>one<br></br>two<br></br>three</foo>"},
        {"<foo><font\n size = '2'\tcolor=\"#fff\" >t</font\n></foo>",
         "<foo><font size=2 color=#fff>t</font></foo>"},
        {"<foo>h\xc3\xa9 \xe2\x80\x94 \xf4\x8f\xbf\xbf ] ]] >\n\"'</foo>",
         "<foo>h\xc3\xa9 \xe2\x80\x94 \xf4\x8f\xbf\xbf ] ]] >\n\"'</foo>"},
        {"<foo><My-tag.x _a='>]]>\"' b=\"'\xc3\xa9\"/></foo>",
         "<foo><My-tag.x _a=>]]>\" b='\xc3\xa9></My-tag.x></foo>"},
        {"<foo><a href=''></a></foo>", "<foo><a href=></a></foo>"},
        {"<foo>a\rb\r\nc\n\rd<b\r\n>e</b\r></foo>", "<foo>a\nb\nc\n\nd<b>e</b></foo>"},
    };
    // One scratch serves the whole test, so anything left in it by one document, declined ones
    // included, would show in the next.
    MarkupQuickScratch scratch;
    for (const auto &r : read) EXPECT_EQ(quick_read(r.document, scratch), r.heard) << r.document;

    // Left to the XML parser: what the reader does not know, and what is not well-formed.
    const char *declined[] = {
        "<foo>a<!-- c -->b</foo>",
        "<foo><![CDATA[x]]></foo>",
        "<foo><?pi x?></foo>",
        "<foo><a x='a\rb'/></foo>",
        "<foo>x ]]> y</foo>",
        "<foo>&nbsp;</foo>",
        "<foo>&#0;</foo>",
        "<foo>&#xD800;</foo>",
        "<foo>&#X41;</foo>",
        "<foo>&#1114112;</foo>",
        "<foo>&#xFFFE;</foo>",
        "<foo>&#;</foo>",
        "<foo>&#12</foo>",
        "<foo>\x01</foo>",
        "<foo>\x7f</foo>",
        "<foo>\xff</foo>",
        "<foo>\xc3</foo>",
        "<foo>\xed\xa0\x80</foo>",
        "<foo>\xef\xbf\xbe</foo>",
        "<foo>\xc0\x80</foo>",
        "<foo>\xe0\x80\x80</foo>",
        "<foo>\xf4\x90\x80\x80</foo>",
        "<foo><b>x</i></foo>",
        "<foo><b>x</B></foo>",
        "<foo><b>x</foo>",
        "<foo>x</foo><foo>y</foo>",
        "<foo>x</foo> ",
        "<foo><a x='1'y='2'/></foo>",
        "<foo><a x='1' x='2'/></foo>",
        "<foo><a x=1/></foo>",
        "<foo><a x='<'/></foo>",
        "<foo><a x='&amp;'/></foo>",
        "<foo><a x='a\tb'/></foo>",
        "<foo><a x='b/></foo>",
        "<foo><1a/></foo>",
        "<foo><a:b/></foo>",
        "<foo></ b></foo>",
        "<foo><b/ ></foo>",
        "<foo><b></foo",
        "<foo>a & b</foo>",
        " <foo/>",
        "<foo>",
        "",
        "<foo><caf\xc3\xa9/></foo>",
        "<foo><a\x01/></foo>",
        "<foo>a</foo\v>",
    };
    // Declined does not mean malformed: comments, CDATA and an entity inside an attribute are good
    // XML that the reader passes on. Others break the rules: 1114112 is hex 110000, one past the
    // last code point, ed a0 80 encodes a surrogate, and c0 80 is an overlong form of zero.
    for (const char *d : declined) EXPECT_EQ(quick_read(d, scratch), "declined") << d;
    // A bare empty root is the whole document.
    EXPECT_EQ(quick_read("<foo/>", scratch), "<foo></foo>");
}

// Pieces of markup texts, well-formed or not, for laying out both ways.
std::string random_markup(std::mt19937 &g, int depth = 0)
{
    // The pieces are joined without separators, so neighbours can form something new: "]]"
    // followed by ">" makes the forbidden "]]>", and a lone c3 byte breaks whatever comes after
    // it.
    static const char *const words[] = {
        "word",
        "x",
        "  ",
        "\t",
        "\n",
        " ",
        ".",
        ",",
        "!",
        ":",
        "(",
        ")",
        "'",
        "\"",
        ">",
        "]",
        "]]",
        "]]>",
        "\xc3\xa9",
        "\xe2\x80\x94",
        "\xf0\x9f\x98\x80",
        "\xff",
        "\xc3",
        "\xed\xa0\x80",
        "\xef\xbf\xbe",
        "\r",
        "\x01",
        "\x7f",
        "&amp;",
        "&lt;",
        "&gt;",
        "&quot;",
        "&apos;",
        "&#65;",
        "&#x263a;",
        "&#0038;",
        "&#13;",
        "&nbsp;",
        "&",
        "<",
        "=",
        "some more words ",
        "a&#0060;b&#0062;c",
    };
    // The order of the rows matters. The first sixteen, up to my-tag.x, are well-formed and are
    // picked by index below; the rows after them are mostly broken or unusual. A new well-formed
    // row belongs before that border, and the 16 has to grow with it.
    static const char *const opens[][2] = {
        {"<b>", "</b>"},
        {"<i>", "</i>"},
        {"<u>", "</u>"},
        {"<B>", "</B>"},
        {"<a href='t1' title=\"tip\">", "</a>"},
        {"<a>", "</a>"},
        {"<a HREF = \"t 2\">", "</a>"},
        {"<font face='Arial' size='18' color='#ff0000'>", "</font>"},
        {"<font color=\"#00ff00\">", "</font >"},
        {"<font size='9'\n>", "</font>"},
        {"<link type='refpage' name='two words'>", "</link>"},
        {"<o>", "</o>"},
        {"<m>", "</m>"},
        {"<O>", "</O>"},
        {"<span>", "</span>"},
        {"<my-tag.x _a='1'>", "</my-tag.x>"},
        {"<b>", "</i>"},
        {"<b>", ""},
        {"", "</b>"},
        {"<1x>", "</1x>"},
        {"<a:b>", "</a:b>"},
        {"<a x='1'y='2'>", "</a>"},
        {"<a x='1' x='2'>", "</a>"},
        {"<a href=t>", "</a>"},
        {"<a href='a&amp;b'>", "</a>"},
        {"<a href='\xc3\xa9'>", "</a>"},
        {"<a href='x>]]>y' title=\"'&#65;\">", "</a>"},
        {"<b\r\n>", "</b\r>"},
        {"<a href='a\rb\tc\nd'>", "</a>"},
    };
    static const char *const empties[] = {"<br/>", "<br />", "<BR/>", "<b/>",
                                          "<o/>",  "<br>",   "<foo>", "</foo>"};
    std::string out;
    // Between none and five pieces, so empty texts and empty elements turn up as well.
    const int pieces = static_cast<int>(g() % 6);
    for (int i = 0; i < pieces; ++i) {
        // Of ten kinds, five give a word, one an empty or stray tag and four an element with
        // content. At depth 4 those last four add nothing, which ends the recursion.
        const unsigned kind = g() % 10;
        if (kind < 5) {
            out += words[g() % std::size(words)];
        } else if (kind < 6) {
            out += empties[g() % std::size(empties)];
        } else if (depth < 4) {
            // Mostly tags that are well-formed and known, sometimes others.
            const auto &tag = opens[g() % 4 == 0 ? g() % std::size(opens) : g() % 16];
            out += tag[0] + random_markup(g, depth + 1) + tag[1];
        }
    }
    return out;
}

TEST_F(GuiMarkup, QuickReadingLaysOutAsTheXmlParserDoes)
{
    // With o and m defined, the random texts also reach the code for links and styles from the
    // element table.
    define("o", "object %s", 1, 0, 0, 1);
    define("m", "message %s", 0, 0, 1, 0, "#ff0000");
    // The generator's sequence is fixed by the C++ standard and the pieces are picked with plain
    // remainders, so the same seed gives the same 1500 texts with any library.
    std::mt19937 g(122);
    MarkupQuickScratch scratch;
    int quick = 0, parsed = 0;
    for (int n = 0; n < 1500; ++n) {
        const std::string t = random_markup(g);
        // The text is wrapped in foo as the layout does it, so this counts the texts that the
        // quick path takes in the passes below.
        if (quick_read("<foo>" + t + "</foo>", scratch) != "declined") ++quick;
        // A comment is left to the XML parser and changes nothing shown: read that way, the
        // text must lay out the same, answer the same errors and be finished the same.
        const Pass read = pass(t), parser = pass(t + "<!---->");
        if (read.ok) ++parsed;
        EXPECT_EQ(read.ok, parser.ok) << t;
        EXPECT_EQ(read.shown, parser.shown) << t;
        EXPECT_EQ(read.error, parser.error) << t;
        EXPECT_EQ(read.line, parser.line) << t;
        EXPECT_EQ(read.why, parser.why) << t;
        EXPECT_EQ(read.again, parser.again) << t;
        EXPECT_EQ(read.againerror, parser.againerror) << t;
    }
    // Both kinds of text are met, and the quick reader takes many of them.
    EXPECT_GT(quick, 300);
    // More texts parse than the quick reader accepts, so some good ones were left to the XML
    // parser. Were the two counts equal, the change from one to the other would hardly have been
    // tried.
    EXPECT_LT(quick, parsed);
}

// ---- what the box posts ----

std::vector<std::string> *g_posts = nullptr;

// The listener object has no room for a destination, so the lines go through g_posts. A message
// that arrives while it is null is dropped.
void posts_list(object *, symbol *, long ac, atom *av)
{
    if (!g_posts) return;
    std::string line;
    for (long i = 0; i < ac; ++i) {
        char *t = nullptr;
        long n = 0;
        // Each text is allocated by the call and freed below. Symbols are written without quotes,
        // so that a message can be searched for as it reads.
        atom_gettext(1, av + i, &n, &t, ATOM_GETTEXT_SYM_NO_QUOTE);
        if (i) line += " ";
        line += t ? t : "";
        if (t) sysmem_freeptr(t);
    }
    g_posts->push_back(line);
}

// Runs fn with every post and error it makes recorded into lines.
template <class F>
void ruvtest_capture_posts(std::vector<std::string> *lines, F fn)
{
    // The class is made on the first use for this type of fn and kept for the process, since it
    // cannot be thrown away with the listener.
    static ruvclass *c = [] {
        ruvclass *r = class_new("markup_test_posts", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(r, reinterpret_cast<method>(posts_list), "list", atomtype_gimme, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    object *listener = static_cast<object *>(object_alloc(c));
    // The destination is set before the listener is added and cleared after it is removed, so
    // every post in between has somewhere to go. There is only one destination, so captures must
    // not be nested, and only what fn posts before it returns is recorded.
    g_posts = lines;
    post_addlistener(listener);
    error_addlistener(listener);
    fn();
    post_removelistener(listener);
    error_removelistener(listener);
    g_posts = nullptr;
    object_free(listener);
}

// ---- the box ----

struct Heard {
    // The object header has to come first, so that a pointer to this struct can be used as an
    // object.
    object ob;
};
// All Heard objects write to this one list. Which of them was reached shows only in the wording of
// the line, so the tests clear the list before each action.
std::vector<std::string> g_heard;

// The selector starts the line. A target sent as one symbol arrives as a selector without
// arguments and is therefore heard without quotes, trailing space included. Flag 0 leaves symbols
// with spaces quoted among the arguments.
void heard_anything(Heard *, symbol *s, long ac, atom *av)
{
    std::string line = s->name;
    for (long i = 0; i < ac; ++i) {
        char *t = nullptr;
        long n = 0;
        atom_gettext(1, av + i, &n, &t, 0);
        line += std::string(" ") + (t ? t : "");
        if (t) sysmem_freeptr(t);
    }
    g_heard.push_back(line);
}
void heard_bang(Heard *x)
{
    heard_anything(x, gensym("bang"), 0, nullptr);
}
// A single number arrives as a typed int and not as a list, so the target "7" is heard as "int 7".
void heard_int(Heard *x, atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    heard_anything(x, gensym("int"), 1, &a);
}
void heard_text(Heard *, const char *text)
{
    g_heard.push_back(std::string("text ") + text);
}
// The word atoms at the start tells the listener's message apart from the same words coming out of
// the outlet.
void heard_atoms(Heard *x, long ac, atom *av)
{
    heard_anything(x, gensym("atoms"), ac, av);
}

object *new_heard()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("markup_test_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(r, reinterpret_cast<method>(heard_anything), "anything", atomtype_gimme, 0);
        class_addmethod(r, reinterpret_cast<method>(heard_anything), "list", atomtype_gimme, 0);
        class_addmethod(r, reinterpret_cast<method>(heard_bang), "bang", 0);
        class_addmethod(r, reinterpret_cast<method>(heard_int), "int", atomtype_long, 0);
        // Methods registered as cant take raw C arguments without any check of their types, so the
        // caller's arguments must match the function's signature exactly.
        class_addmethod(r, reinterpret_cast<method>(heard_text), "hrefs", atomtype_cant, 0);
        class_addmethod(r, reinterpret_cast<method>(heard_atoms), "words", atomtype_cant, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return static_cast<object *>(object_alloc(c));
}

std::string box_text(object *box)
{
    long n = -1;
    const char *t = nullptr;
    object_method(box, gensym("getattrtext"), gensym("text"), nullptr, &n, &t);
    return t ? std::string(t, static_cast<size_t>(n)) : "<none>";
}

MarkupComponent *shown_markup(juce::Component *c)
{
    // The search goes depth first, starting with the component itself, and answers null when there
    // is no markup component below it.
    if (auto *m = dynamic_cast<MarkupComponent *>(c)) return m;
    for (juce::Component *child : c->getChildren())
        if (MarkupComponent *m = shown_markup(child)) return m;
    return nullptr;
}

class GuiMarkupBox : public testing::Test {
protected:
    void SetUp() override
    {
        markup_initclass();
        shown = std::make_unique<editortest::ShownPatcher>(true);
        box = shown->box("@ruvclass markup @patching_rect 10. 10. 300. 120.");
        ASSERT_NE(box, nullptr);
        heard = new_heard();
        // The same object is put on the first outlet here and later also serves as the listener.
        outlet_add(outlet_nth(box, 0), heard);
        // Clearing last drops anything heard while the box was being set up.
        g_heard.clear();
    }
    void TearDown() override
    {
        // The patcher goes first, and with it the box whose outlet points to the listener; only
        // then is the listener freed.
        shown.reset();
        object_free(heard);
    }
    MarkupComponent *markup()
    {
        return shown_markup(reinterpret_cast<juce::Component *>(shown->component(box)));
    }
    // The arguments are parsed as typed text, so a quoted part becomes one symbol. Messages that
    // take a raw string, such as prepend2, are sent with object_method instead.
    void send(const char *selector, const char *args = "")
    {
        long ac = 0;
        atom *av = nullptr;
        atom_setparse(&ac, &av, args);
        typedmess(box, gensym(selector), ac, av);
        if (av) sysmem_freeptr(av);
    }

    std::unique_ptr<editortest::ShownPatcher> shown;
    object *box = nullptr;
    object *heard = nullptr;
};

TEST_F(GuiMarkupBox, TextMessagesJoinAsTheyShould)
{
    EXPECT_EQ(box_text(box), "");
    send("append", "hello");
    // append puts its space in front even when the box is empty, and prepend2 puts one behind its
    // text. Together they give the two spaces in "b  hello".
    EXPECT_EQ(box_text(box), " hello");
    object_method(box, gensym("prepend2"), "b");
    EXPECT_EQ(box_text(box), "b  hello");
    send("set", "a");
    object_method(box, gensym("prepend2"), "b");
    EXPECT_EQ(box_text(box), "b a");
    // A set without arguments empties the text.
    send("set");
    EXPECT_EQ(box_text(box), "");
    send("set", "<b>x</b> \"two words\"");
    // The quoted part reached the box as one symbol, and the quotes are put back when the message
    // is turned into text again.
    EXPECT_EQ(box_text(box), "<b>x</b> \"two words\"");
    MarkupComponent *m = markup();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getLayout()->getText(), "x\"two words\"");  // a quote sticks to the word before it
    send("set", "<b>x</b> y");
    EXPECT_EQ(m->getLayout()->getText(), "x y");
    send("prepend", "say");
    EXPECT_EQ(box_text(box), "say <b>x</b> y");
}

TEST_F(GuiMarkupBox, BadMarkupIsReportedWithItsLineAndKeepsWhatWasLaidOut)
{
    MarkupComponent *m = markup();
    ASSERT_NE(m, nullptr);
    std::vector<std::string> lines;
    ruvtest_capture_posts(&lines, [&] { object_method(box, gensym("prepend2"), "fine\n<b>open"); });
    bool found = false;
    // The message is searched for in all posted lines, because other words may surround it and
    // other posts may come with it.
    for (const auto &l : lines) found |= l.find("parsing error at line 2:") != std::string::npos;
    EXPECT_TRUE(found);
    // What came before the unclosed tag stays, with its newline folded to a space, while the text
    // inside the tag does not appear.
    EXPECT_EQ(m->getLayout()->getText(), "fine ");
}

TEST_F(GuiMarkupBox, AClickedLinkGoesWhereTheBoxSays)
{
    object *receiver = new_heard();
    // A semicolon message finds its receiver through the thing of the named symbol, so this makes
    // the object reachable as markup_test_pat.
    gensym("markup_test_pat")->thing = receiver;
    const struct {
        const char *name;
        const char *attrs;  // set on the box before the click
        const char *target;
        // An empty list means that nothing may be heard at all. With evaluatehref on, the value
        // after "link type" is run as a message, so a target of just those two words has nothing
        // to run.
        std::vector<std::string> heard;
    } cases[] = {
        {"a message out of the outlet", "", "link type refpage name foo ", {"link type refpage name foo"}},
        {"one number", "", "7", {"int 7"}},
        {"a semicolon message to a receiver", "", "; markup_test_pat bang", {"bang"}},
        {"a semicolon message without a selector", "", "; markup_test_pat", {}},
        {"a target that parses to nothing", "", "", {}},
        {"hrefs kept as one symbol",
         "preservehref 1",
         "link type refpage name foo ",
         {"link type refpage name foo "}},
        {"evaluated as message text", "evaluatehref 1", "link type \"; markup_test_pat bang\" ", {"bang"}},
        {"evaluated, too short", "evaluatehref 1", "link type", {}},
    };
    for (const auto &c : cases) {
        // All cases share one box, so both attributes go back to 0 before the case sets its own.
        object_attr_setlong(box, gensym("preservehref"), 0);
        object_attr_setlong(box, gensym("evaluatehref"), 0);
        if (*c.attrs) {
            long ac = 0;
            atom *av = nullptr;
            atom_setparse(&ac, &av, c.attrs);
            // The first atom is the attribute's name and the rest are its values, so "preservehref
            // 1" sets one value.
            object_attr_setvalueof(box, atom_getsym(av), ac - 1, av + 1);
            sysmem_freeptr(av);
        }
        g_heard.clear();
        // The action message takes the target as a raw string, so the link can be followed without
        // laying out text or moving the pointer.
        object_method(box, gensym("action"), c.target);
        EXPECT_EQ(g_heard, c.heard) << c.name;
    }

    // A listener takes what would go out of the outlet.
    object_attr_setlong(box, gensym("preservehref"), 0);
    // The last case left evaluatehref on, and it would change what the listener gets.
    object_attr_setlong(box, gensym("evaluatehref"), 0);
    object_attr_setobj(box, gensym("listener"), heard);
    object_attr_setsym(box, gensym("listenermessage"), gensym("words"));
    g_heard.clear();
    object_method(box, gensym("action"), "link name foo");
    // The line starts with atoms, so the words came through the listener message. The same object
    // is still on the outlet, which would have given "link name foo".
    EXPECT_EQ(g_heard, (std::vector<std::string>{"atoms link name foo"}));

    // Markup shown from a document: no receivers, no evaluation, only the listener.
    object_method(box, gensym("datamarkup"), 1L);
    object_attr_setlong(box, gensym("evaluatehref"), 1);
    g_heard.clear();
    object_method(box, gensym("action"), "link type \"; markup_test_pat bang\" ");
    // Although evaluatehref is on, the message text arrives as one quoted argument and is not run,
    // so no bang is heard.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"atoms link type \"; markup_test_pat bang\""}));
    object_attr_setlong(box, gensym("evaluatehref"), 0);
    g_heard.clear();
    object_method(box, gensym("action"), "; markup_test_pat bang");
    // A semicolon target is dropped altogether here; it is not passed to the listener either.
    EXPECT_TRUE(g_heard.empty());
    object_attr_setobj(box, gensym("listener"), nullptr);
    g_heard.clear();
    object_method(box, gensym("action"), "link name foo");
    // The outlet is still connected, yet without a listener nothing comes out of it for markup
    // from a document.
    EXPECT_TRUE(g_heard.empty());

    // The symbol outlives this test, so it must stop pointing to the receiver before the receiver
    // is freed.
    gensym("markup_test_pat")->thing = nullptr;
    object_free(receiver);
}

TEST_F(GuiMarkupBox, DefinedElementsAndPaintedAttributesLayTheTextOutAgain)
{
    MarkupComponent *m = markup();
    ASSERT_NE(m, nullptr);
    // The arguments are name, format, link, bold, italic and underline, in the same order as in
    // the fixture's define above.
    send("define_element", "o \"object %s\" 1 0 0 1");
    send("set", "see <o>metro</o>");
    HypertextComponent *view = m->getLayout();
    ASSERT_EQ(view->getNumLinks(), 1);
    EXPECT_EQ(view->getLink(0)->target, "object metro");

    std::vector<std::string> lines;
    // This gives five arguments where six are needed: the underline flag is missing.
    ruvtest_capture_posts(&lines, [&] { send("define_element", "x y 1 0 0"); });
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("not enough arguments for define_element"), std::string::npos);

    send("undefine_element", "o");
    // The bang has the text laid out again, now without the definition, so metro is no longer a
    // link.
    send("bang");
    EXPECT_EQ(view->getNumLinks(), 0);

    // A painted attribute lays out again; one that is not painted does not.
    send("set", "<a href='x'>link</a>");
    // The view is emptied behind the box's back, so its text can return only if the box lays it
    // out again.
    view->clear();
    object_attr_setlong(box, gensym("evaluatehref"), 1);
    EXPECT_EQ(view->getText(), "");
    const double blue[] = {0, 0, 0.5, 1};
    // The cast is there because the setter takes a pointer to non-const doubles.
    object_attr_setdouble_array(box, gensym("linkcolor"), 4, const_cast<double *>(blue));
    EXPECT_EQ(view->getText(), "link");
    EXPECT_EQ(style_at(*view, 0).argb, juce::Colour::fromFloatRGBA(0, 0, 0.5f, 1).getARGB());

    // What the box shows: black words and a blue link.
    send("linkcolor", "0. 0. 1. 1.");
    send("border", "4");
    send("set", "plain words and <a href='x'>a link</a>");
    const juce::Image image =
        editortest::snapshot(reinterpret_cast<juce::Component *>(shown->component(box)), "markup_box");
    EXPECT_TRUE(style_at(*view, view->getText().indexOf("link")).underline);
    // The two counts cannot overlap: a blue value above 100 means a brightness above 100 / 255,
    // about 0.39, while a dark pixel stays below 0.3. Smoothed edges may fall into neither, so the
    // checks ask for more than 20 pixels and not for an exact number.
    int dark = 0, bluish = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const juce::Colour p = image.getPixelAt(x, y);
            if (p.getBrightness() < 0.3f && p.getSaturation() < 0.2f) ++dark;
            if (p.getBlue() > 100 && p.getRed() < 60 && p.getGreen() < 60) ++bluish;
        }
    EXPECT_GT(dark, 20);
    EXPECT_GT(bluish, 20);
}

}  // namespace
