// The remote-object protocol over a connection in memory: frames byte for byte and
// read back, the reader's tolerance (blank lines, text before "remote ", long
// selectors), malformed lines and content blocks refused and the connection closed,
// blocks that arrive in pieces, and headers too long to send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipc_test_support.h"
#include "ruv/ipc.h"

namespace {

using namespace ruvtest;
using namespace std::string_literals;

struct Read {
    long result = -1;
    symbol *selector = nullptr;
    std::vector<atom> args;
    long flags = -1;
    std::string content;
    bool has_content = false;
};

Read read_from(MemoryConnection &m, bool want_content = true)
{
    Read r;
    long argc = 0, content_length = 0;
    atom *argv = nullptr;
    char *content = nullptr;
    r.result = ruvremote_doreadmessage(m.connection(), &r.selector, &argc, &argv, &r.flags, &content_length,
                                       want_content ? &content : nullptr);
    if (argv) {
        r.args.assign(argv, argv + argc);
        sysmem_freeptr(argv);
    }
    if (content) {
        r.has_content = true;
        r.content.assign(content, (size_t)content_length);
        sysmem_freeptr(content);
    }
    return r;
}

std::string text_of(const std::vector<atom> &args)
{
    std::string out;
    for (const atom &a : args) {
        if (!out.empty()) out += "|";
        if (a.type == atomtype_long) out += "l:" + std::to_string(a.value.v_long);
        if (a.type == atomtype_float) out += "f:" + std::to_string(a.value.v_float);
        if (a.type == atomtype_sym) out += std::string("s:") + a.value.v_sym->name;
    }
    return out;
}

TEST(RemoteProtocol, FramesAreWrittenByteForByteAndReadBack)
{
    struct Case {
        const char *name;
        const char *selector;
        std::vector<atom> args;
        long flags;
        std::string content;
        std::string frame;
        std::string read_args;
    } cases[] = {
        {"no arguments", "bang", {}, 0, "", "remote message bang\r\n", ""},
        {"a symbol", "object_get", {asym("foo")}, 0, "", "remote message object_get \"foo\"\0\r\n"s, "s:foo"},
        {"flags and content",
         "object_method_typed",
         {along(3), asym("bang")},
         1,
         "abcde",
         "remote flags 1 content-length 5 message object_method_typed 3 \"bang\"\0\r\nabcde\r\n"s,
         "l:3|s:bang"},
        {"a symbol that reads as a number",
         "set",
         {asym("12")},
         0,
         "",
         "remote message set \"12\"\0\r\n"s,
         "s:12"},
        {"quotes and backslashes",
         "set",
         {asym("a\"b\\c"), afloat(1.5)},
         0,
         "",
         "remote message set \"a\\\"b\\\\c\" 1.5\0\r\n"s,
         "s:a\"b\\c|f:1.500000"},
        {"other flag bits", "x", {along(-7)}, 6, "", "remote flags 6 message x -7\0\r\n"s, "l:-7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryConnection m;
        std::vector<atom> args = c.args;
        EXPECT_EQ(
            ruvremote_sendmessage(m.connection(), gensym(c.selector), (long)args.size(), args.data(), c.flags,
                                  (long)c.content.size(), c.content.empty() ? nullptr : c.content.data()),
            0);
        EXPECT_EQ(m.written(), c.frame);

        MemoryConnection back;
        back.feed(m.written());
        Read r = read_from(back);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.selector, gensym(c.selector));
        EXPECT_EQ(text_of(r.args), c.read_args);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.content, c.content);
        EXPECT_EQ(back.disconnects(), 0);
    }
}

TEST(RemoteProtocol, ALengthWithoutBytesIsNoContent)
{
    MemoryConnection m;
    EXPECT_EQ(ruvremote_sendmessage(m.connection(), gensym("x"), 0, nullptr, 0, 5, nullptr), 0);
    EXPECT_EQ(m.written(), "remote message x\r\n");
}

TEST(RemoteProtocol, ReaderSkipsBlankLinesAndTextBeforeTheMessage)
{
    struct Case {
        const char *name;
        std::string input;
        std::string selector;
        std::string args;
    } cases[] = {
        {"blank line first", "\r\n\r\nremote message ping 1\r\n", "ping", "l:1"},
        {"garbage before", "zzz remote message ping\r\n", "ping", ""},
        {"selector ends the line", "remote message ping\r\n", "ping", ""},
        {"long selector", "remote message " + std::string(3000, 's') + " 1\r\n", std::string(2047, 's'),
         "l:1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryConnection m;
        m.feed(c.input);
        Read r = read_from(m);
        EXPECT_EQ(r.result, 0);
        ASSERT_NE(r.selector, nullptr);
        EXPECT_EQ(std::string(r.selector->name), c.selector);
        EXPECT_EQ(text_of(r.args), c.args);
    }
}

TEST(RemoteProtocol, MalformedLinesAndOversizedBlocksCloseTheConnection)
{
    const std::string huge = std::to_string(RUVREMOTE_CONTENT_MAX + 1);
    struct Case {
        const char *name;
        std::string input;
    } cases[] = {
        {"no remote", "hello message x\r\n"},
        {"ends after the flags", "remote flags 1\r\n"},
        {"flags without a number", "remote flags x message y\r\n"},
        {"no message", "remote foo\r\n"},
        {"block too big", "remote content-length " + huge + " message x\r\nabc"},
        {"block shorter than announced", "remote content-length 10 message x\r\nabcd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryConnection m;
        m.feed(c.input);
        Read r = read_from(m);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.selector, nullptr);
        EXPECT_TRUE(r.args.empty());
        EXPECT_FALSE(r.has_content);
        EXPECT_EQ(m.disconnects(), 1);
    }
    // The refused block was never read.
    MemoryConnection m;
    m.feed("remote content-length " + huge + " message x\r\nabc");
    read_from(m);
    EXPECT_EQ(m.unread(), 3u);
}

TEST(RemoteProtocol, BlocksAreReadWhole)
{
    // The connection hands over three bytes per "read": the reader asks again.
    MemoryConnection m;
    m.set_read_chunk(3);
    m.feed("remote content-length 10 message x\r\n0123456789\r\n");
    Read r = read_from(m);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.content, "0123456789");

    // A negative length is none: nothing is read.
    MemoryConnection negative;
    negative.feed("remote content-length -5 message x\r\nabc");
    r = read_from(negative);
    EXPECT_EQ(r.result, 0);
    EXPECT_FALSE(r.has_content);
    EXPECT_EQ(negative.unread(), 3u);

    // Not asked for, the block still leaves the connection.
    MemoryConnection skipped;
    skipped.feed("remote content-length 4 message x\r\nabcd\r\n");
    r = read_from(skipped, false);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(skipped.unread(), 2u);
}

TEST(RemoteProtocol, HeadersTooLongOrFailedWritesSendNothingMore)
{
    // "remote message " is 15 characters, the blank before the arguments one more.
    atom one = along(1);
    MemoryConnection fits;
    EXPECT_EQ(ruvremote_sendmessage(fits.connection(), gensym(std::string(2031, 'a').c_str()), 1, &one, 0, 0,
                                    nullptr),
              0);
    MemoryConnection over;
    EXPECT_EQ(ruvremote_sendmessage(over.connection(), gensym(std::string(2032, 'a').c_str()), 1, &one, 0, 0,
                                    nullptr),
              -1);
    EXPECT_EQ(over.written(), "");

    MemoryConnection failing;
    failing.set_write_limit(27);
    EXPECT_EQ(ruvremote_sendmessage(failing.connection(), gensym("object_get"), 1, &one, 0, 0, nullptr), -1);
    EXPECT_EQ(failing.written(), "remote message object_get ");
}

}  // namespace
