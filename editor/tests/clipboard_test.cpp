// The clipboard class over the in-process clipboard: the data types of every kind of
// text, the box count, legacy text read into a binbuf (wrapped or not), the copy
// text, dictionaries in and out (plain and compressed), JSON that does not parse,
// text over the limit, and the caches that read the text again only after a change.
#include "ruv/clipboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "editor/texteditor/jedframe.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/compression.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systemclip.h"
#include "ruv/typedcall.h"
#include "test_json.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

// Each test gets a clipboard object of its own from SetUp and talks to it by message name through
// call(). The text itself lies outside that object, in the system clipboard functions, so a test
// puts the text it needs before it asks.
class Clip : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        clip = clipboard_new();
        ASSERT_NE(clip, nullptr);
    }
    void TearDown() override
    {
        object_free(clip);
        // A null backend brings the in-process clipboard back. Without this, a test that installed
        // the counting backend would leave it in place for the tests after it.
        systemclip_setbackend(nullptr);
    }
    void put(const std::string &text) { systemclip_puttext(text.data(), static_cast<long>(text.size())); }
    // Messages take and return pointer-sized values. A number goes in disguised as a pointer, and
    // the answer comes back through intptr_t before it is narrowed to long, which is enough for
    // the small codes, counts and sizes used here.
    long call(const char *m, void *a = nullptr, void *b = nullptr)
    {
        return static_cast<long>(reinterpret_cast<intptr_t>(object_method(clip, S(m), a, b)));
    }
    long datatypes() { return call("datatypes"); }
    long count() { return call("objectcount"); }
    object *clip = nullptr;
};

std::string compressed(const char *json)
{
    ruv_handle h = sysmem_newhandle(0);
    compression_compressjson(json, static_cast<long>(std::strlen(json)), h);
    // The handle starts at size 0 and the compression fills it. The string copies up to the
    // terminator, so it must be made before the handle is freed.
    std::string out = *h;
    sysmem_freehandle(h);
    return out;
}

}  // namespace

TEST_F(Clip, DataTypesAndBoxCountsOfEveryKindOfText)
{
    // The types are a sum of bits: plain text is 1, legacy text 1 + 2 = 3, JSON with boxes 1 + 4 =
    // 5, JSON with attributes alone 1 + 16 = 17, and empty text 0. JSON with both keys and no box
    // counts as boxes, hence 5.
    const struct {
        std::string text;
        // The count tells none, one and several apart and stops at 2: a copycount of 7 answers 2,
        // and so do three legacy boxes. A connect line is no box, so that text answers 0.
        long types, count;
    } cases[] = {
        {"", 0, 0},
        {"hello there", 1, 0},
        {"  \n#N vpatcher 10 10 200 200;\r#P newex 10 10 50 196617 print;\r#P pop;", 3, 1},
        {"#N thing {\"boxes\": 1}", 3, 0},  // legacy first, even when it looks like JSON
        {"ruv v2;\r#P window clipboard copycount 7;\r", 3, 2},
        {"ruv v2;\r#P window clipboard copycount 1;\r", 3, 1},
        {"#P connect 1 0 2 0;\r#P pop;\r", 3, 0},
        {"#P message 1 1 2;\r#P toggle 1 1 1;\r#P button 1 1;\r", 3, 2},
        {R"({"boxes" : [{"box" : {"id": "obj-1"}}, {"box" : {"id": "obj-2"}}]})", 5, 2},
        {R"({"boxes" : [{"box" : {"id": "obj-1"}}]})", 5, 1},
        {R"({"boxes": [], "attributes": {}})", 5, 0},
        {R"({"attributes": {"bgcolor": [1, 0, 0, 1]}})", 17, 0},
        {R"({"neither": 1})", 1, 0},
        {compressed(R"({"boxes" : [{"box" : {"id": "obj-1"}}]})"), 5, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text);
        put(k.text);
        EXPECT_EQ(datatypes(), k.types);
        EXPECT_EQ(count(), k.count);
        // The single question has to agree with the mask: 5 contains the 4 bit and answers 1,
        // while 3 and 17 do not and answer 0.
        EXPECT_EQ(call("hasdatatype", reinterpret_cast<void *>(CLIPBOARD_PATCHER)), (k.types & 4) ? 1 : 0);
        // The size is in bytes without a terminator; for compressed text it is the size of the
        // compressed form.
        EXPECT_EQ(call("getdatasize", reinterpret_cast<void *>(1)), static_cast<long>(k.text.size()));
    }
}

TEST_F(Clip, LegacyTextReadsIntoABinbufWrappedOrAsItIs)
{
    put("#P newex 10 10 50 196617 print;");
    binbuf *b = binbuf_new();
    // wrap works both ways. Going in, 1 asks for the bare lines to be wrapped in a header and a
    // patcher; coming out, it tells whether the text already had the header, so here it turns from
    // 1 to 0.
    short wrap = 1;
    EXPECT_EQ(call("tobinbuf", b, &wrap), 0);
    EXPECT_EQ(wrap, 0);
    ruv_handle h = sysmem_newhandle(0);
    long size = 0;
    binbuf_totext(b, h, &size);
    // The string is built from the reported size and not from a terminator, so the size is checked
    // along with the text.
    EXPECT_EQ(std::string(*h, static_cast<size_t>(size)),
              "ruv v2;\r#N vpatcher 100 100 700 500;\r#P newex 10 10 50 196617 print;\r#P pop;\r");
    // The same binbuf is filled again without being cleared. The text expected below holds the one
    // line alone, so a read has to replace what was there.
    wrap = 0;
    EXPECT_EQ(call("tobinbuf", b, &wrap), 0);
    binbuf_totext(b, h, &size);
    EXPECT_EQ(std::string(*h, static_cast<size_t>(size)), "#P newex 10 10 50 196617 print;\r");
    put("ruv v2;\r#P pop;");
    wrap = 1;
    call("tobinbuf", b, &wrap);
    EXPECT_EQ(wrap, 1) << "the text carried the header";
    sysmem_freehandle(h);
    object_free(b);
}

TEST_F(Clip, TheCopyTextOfLegacyText)
{
    ruv_handle h = sysmem_newhandle(0);
    sysmem_resizehandle(h, 4);
    // The old content is a marker: four bytes hold its three letters and the terminator. It tells
    // a handle left alone from one that was emptied.
    std::strcpy(*h, "old");
    put("#N vpatcher 1 1 2 2;\r#P pop;");
    call("getcopytext", h);
    EXPECT_STREQ(*h, "old") << "no copytext marker leaves the handle";
    put("#N vpatcher 1 1 2 2;\r#P window clipboard copytext \"hello world\"\r#E x;");
    call("getcopytext", h);
    // The copy text is what stands between the quotes; neither the quotes nor the #E line after
    // them belong to it.
    EXPECT_STREQ(*h, "hello world");
    sysmem_freehandle(h);
}

TEST_F(Clip, DictionariesGoOutAsJsonPlainOrCompressedAndComeBack)
{
    // The dictionary serves both turns of the loop and is freed after them, so
    // fromdictionary_compress must leave it to the caller.
    dictionary *d = ruvtest::dictionary_from_json(R"({"boxes": [{"box": {"id": "obj-1"}}], "lines": []})");
    for (long compress : {0L, 1L}) {
        SCOPED_TRACE(compress);
        EXPECT_EQ(call("fromdictionary_compress", d, reinterpret_cast<void *>(compress)), 0);
        EXPECT_EQ(datatypes(), 5);
        ruv_handle h = sysmem_newhandle(0);
        EXPECT_EQ(call("getdata", h, reinterpret_cast<void *>(1)), 0);
        // The check answers 0 or 1, so it can be compared with the flag itself: the first turn
        // must give plain JSON and the second compressed text.
        EXPECT_EQ(compression_istextcompressedjson(*h, static_cast<long>(std::strlen(*h))), compress);
        sysmem_freehandle(h);
        dictionary *back = nullptr;
        EXPECT_EQ(call("todictionary", &back), 0);
        ASSERT_NE(back, nullptr);
        // The two are compared as JSON text, since the dictionary that comes back is a new object
        // which the test has to free.
        EXPECT_EQ(ruvtest::json_text(back), ruvtest::json_text(d));
        object_free(back);
    }
    object_free(d);
}

TEST_F(Clip, JsonThatDoesNotParseIsReportedAndOtherValuesAreRefused)
{
    ConsoleCapture cap;
    put("{\"boxes\": [1, 2,");
    // The start value is deliberately not null, so the null expected below proves that a failed
    // call writes to the pointer. It must not be used as a dictionary.
    dictionary *d = reinterpret_cast<dictionary *>(1);
    EXPECT_NE(call("todictionary", &d), 0);
    EXPECT_EQ(d, nullptr);
    const std::vector<std::string> rows = cap.texts(1);
    // A failed parse gives two rows, a heading and then the parser's own message. The ASSERT stops
    // the test before rows[1] is read from a shorter list.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "clipboard JSON conversion");
    EXPECT_NE(rows[1].find("line"), std::string::npos) << rows[1];
    cap.clear();
    put("[1, 2]");
    // This text is valid JSON but an array, so it is refused by the return value alone, with no
    // console row.
    EXPECT_EQ(call("todictionary", &d), -1);
    EXPECT_TRUE(cap.texts().empty());
    EXPECT_EQ(call("todictionary", nullptr), -1);
    EXPECT_EQ(call("setdata", reinterpret_cast<void *>(3), reinterpret_cast<void *>(CLIPBOARD_IMAGE)), -1);
    EXPECT_EQ(call("getimage", &d), -1);
    EXPECT_EQ(systemclip_clear(), -1);
}

namespace {

// Counts the reads of the backend's text, which is how a test sees whether an answer came from the
// cache.
long g_reads = 0;
std::string g_backend_text;

ruv_handle counting_gettext()
{
    ++g_reads;
    // One byte more than the text, for the terminator that is copied with it.
    ruv_handle h = sysmem_newhandle(static_cast<long>(g_backend_text.size() + 1));
    std::memcpy(*h, g_backend_text.c_str(), g_backend_text.size() + 1);
    return h;
}

// The tests move this number by hand. New backend text goes unnoticed until it changes, since it
// is the sign by which a kept answer is known to be old.
long g_change = 0;
long changenumber()
{
    return g_change;
}

// Set until the fixture's TearDown, after the test's own variables are gone.
const systemclip_backend backend{counting_gettext, nullptr, changenumber, nullptr};

}  // namespace

TEST_F(Clip, AnswersComeFromTheCacheUntilTheClipboardChanges)
{
    systemclip_setbackend(&backend);
    g_backend_text = "hello";
    ++g_change;
    g_reads = 0;
    EXPECT_EQ(datatypes(), 1);
    // One question may read the text more than once, so the count is remembered here instead of
    // being expected to be 1.
    const long reads = g_reads;
    EXPECT_GT(reads, 0);
    EXPECT_EQ(datatypes(), 1);
    EXPECT_EQ(g_reads, reads) << "no change, no read";
    g_backend_text = R"({"boxes" : []})";
    ++g_change;
    EXPECT_EQ(datatypes(), 5);
    EXPECT_GT(g_reads, reads);
}

TEST_F(Clip, TextOverTheLimitIsRefusedWithAConsoleLine)
{
    systemclip_setbackend(&backend);
    // One byte over the limit: 67108864 + 1 = 67108865, the number in the expected console line.
    // The brace put in front makes the text begin like JSON.
    g_backend_text.assign(static_cast<size_t>(CLIPBOARD_MAXTEXT) + 1, ' ');
    g_backend_text[0] = '{';
    ++g_change;
    ConsoleCapture cap;
    dictionary *d = nullptr;
    EXPECT_NE(call("todictionary", &d), 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(cap.texts(1),
              std::vector<std::string>{
                  "clipboard text of 67108865 bytes is over the limit of 67108864 bytes: not read"});
    g_backend_text.clear();
    // clear() keeps the capacity, and the string is a global, so the 64 MB would otherwise stay in
    // use until the process ends.
    g_backend_text.shrink_to_fit();
}

TEST_F(Clip, AnAnswerAboutOneClipboardIsNotKeptForTheNextAtTheSameChangeNumber)
{
    put("plain text");
    // Asking now puts the answer 1 into the cache, which is the answer that must not come back
    // after the switch.
    EXPECT_EQ(datatypes(), 1);
    // Another clipboard, whose own count of changes is where the first one's was.
    g_change = systemclip_changenumber();
    g_backend_text = R"({"boxes" : []})";
    systemclip_setbackend(&backend);
    // The change number is the same as before the switch and the text is not. The answer 5 shows
    // that a change of backend also makes kept answers invalid.
    EXPECT_EQ(datatypes(), 5);
    EXPECT_EQ(count(), 0);
    systemclip_setbackend(nullptr);
    EXPECT_EQ(datatypes(), 1) << "the first clipboard's text again";
}

TEST(SystemClip, HeadlessTextRoundTripsAndEveryWriteMovesTheChangeNumber)
{
    const long before = systemclip_changenumber();
    // The text is UTF-8 with characters of two and three bytes: 9 characters, 12 bytes. The
    // lengths below are therefore byte counts.
    const char *text = "caf\xc3\xa9 \xe2\x86\x92 ok";
    EXPECT_EQ(systemclip_puttext(text, static_cast<long>(std::strlen(text))), 0);
    EXPECT_NE(systemclip_changenumber(), before);
    ruv_handle h = sysmem_newhandle(0);
    long length = -1;
    EXPECT_EQ(systemclip_gettext(&length, h), 0);
    EXPECT_EQ(length, static_cast<long>(std::strlen(text)));
    EXPECT_STREQ(*h, text);
    EXPECT_EQ(systemclip_gettext(&length, nullptr), -1) << "without a handle only the length";
    // A null text of length 0 stores empty text. Reading it succeeds with length 0 and empties the
    // handle, which still held the earlier text.
    systemclip_puttext(nullptr, 0);
    EXPECT_EQ(systemclip_gettext(&length, h), 0);
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(*h, "");
    sysmem_freehandle(h);
    systemclip_beginpatchercontext();
    EXPECT_EQ(systemclip_patchercontextdepth(), 1);
    systemclip_endpatchercontext();
    // One end more than there were beginnings: the depth stays at 0 and does not become -1.
    systemclip_endpatchercontext();
    EXPECT_EQ(systemclip_patchercontextdepth(), 0);
}

namespace {

// Patchers made since the count was taken, found by their ids.
std::vector<jpatcher *> patchers_from(long first_id)
{
    std::vector<jpatcher *> out;
    // Looks at a window of 1000 ids from first_id up. An id that belongs to no living patcher
    // gives null and is skipped.
    for (long i = first_id; i < first_id + 1000; ++i) {
        const std::string id = "pat-" + std::to_string(i);
        if (jpatcher *p = jpatcher_frompatcherid(gensym(id.c_str()))) out.push_back(p);
    }
    return out;
}

// Frees the text windows New From Clipboard opened (there are none without a display).
int free_text_windows()
{
    // The editors are gathered first and freed afterwards, so the walk over the desktop's list is
    // finished before a free can change that list.
    std::vector<object *> editors;
    juce::Desktop &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto *w = dynamic_cast<juce::ResizableWindow *>(desktop.getComponent(i)))
            if (auto *f = dynamic_cast<JedFrameComponent *>(w->getContentComponent())) editors.push_back(f->getJed());
    for (object *e : editors) object_free(e);
    return static_cast<int>(editors.size());
}

long next_patcher_id()
{
    auto *probe = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    // The number follows the four characters "pat-": an id of "pat-37" gives 37, and the answer is
    // 38. The probe is freed, and its own number lies below the window that is searched.
    const long n = std::atol(jpatcher_getpatcherid(probe)->name + 4);
    object_free(probe);
    return n + 1;
}

}  // namespace

TEST_F(Clip, NewFromClipboardOpensPatcherContentInANewUntitledPatcher)
{
    put("just some text");
    // Taken before the message is sent, so that patchers from earlier tests are not counted as
    // opened by it.
    long first = next_patcher_id();
    call("newfrom");
    EXPECT_TRUE(patchers_from(first).empty()) << "text alone opens no patcher";
    free_text_windows();

    put(R"({"boxes": [{"box": {"ruvclass": "newobj", "text": "print", "patching_rect": [10.0, 10.0, 50.0, 22.0]}}],
            "lines": []})");
    first = next_patcher_id();
    call("newfrom");
    const std::vector<jpatcher *> made = patchers_from(first);
    // Fatal on purpose, because made[0] is read next.
    ASSERT_EQ(made.size(), 1u);
    jpatcher *p = made[0];
    EXPECT_EQ(jpatcher_getboxcount(p), 1);
    // rfind with position 0 can match at the start alone, so the result 0 means that the name
    // begins with "Untitled"; a number after it is allowed.
    EXPECT_EQ(std::string(jpatcher_get_name(reinterpret_cast<object *>(p))->name).rfind("Untitled", 0), 0u);
    EXPECT_EQ(jpatcher_get_locked(reinterpret_cast<object *>(p)), 0);
    EXPECT_EQ(jpatcher_getdirty(p), 1);
    // Nothing else in the test owns the opened patcher, so it is freed here.
    object_free(p);
}
