// Tests of the XML document tree: reading documents into nodes, the file form written
// byte for byte, node values as atoms and text, tree edits, attributes, character
// data edits, long texts and tags kept whole, and malformed input.
#include "ruv/xmltree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_files.h"

namespace {

// Documents come from fixtures, from text through parse, or from create calls; the tests then look
// at the nodes through their public fields and compare the file form that written returns. Freeing
// a document also frees the nodes attached to it, while nodes that were never attached need their
// own object_free. Strings and atom arrays allocated by the getters belong to the caller and go
// back through sysmem_freeptr.
std::string fixture_path(const char *name)
{
    return std::string(RUV_FIXTURES_DIR) + "/xml/" + name;
}

t_xmltree_node *child(t_xmltree_node *n, long i)
{
    return static_cast<t_xmltree_node *>(linklist_getindex(n->childnodes, i));
}

// Meant for text and comment nodes, since the cast is not checked. Missing data becomes a readable
// marker, because building a string from a null pointer is not allowed.
std::string chardata(t_xmltree_node *n)
{
    auto *c = reinterpret_cast<t_xmltree_charnode *>(n);
    return c->data ? std::string(c->data) : std::string("(null)");
}

// Passing a null pointer and size 0 asks the getter to allocate the text. The size it reports
// counts the ending zero: "-3 1.5 2. sym, 7" has 16 characters and gives 17.
std::string value_string(t_xmltree_node *n)
{
    long size = 0;
    char *text = nullptr;
    EXPECT_EQ(xmltree_node_getnodevalasstring(n, &size, &text), 0);
    std::string out = text ? text : "";
    EXPECT_EQ(size, static_cast<long>(out.size()) + 1);
    sysmem_freeptr(text);
    return out;
}

// For well-formed text only, as a failed read fails the test; the malformed case calls the reader
// directly. The caller frees the document.
t_xmltree_document *parse(const std::string &text)
{
    t_xmltree_document *doc = xmltree_document_new();
    EXPECT_EQ(xmltree_document_read_frombuffer(doc, text.data(), static_cast<long>(text.size())), 0);
    return doc;
}

// The file form of the document, written through the file layer.
std::string written(t_xmltree_document *doc)
{
    const std::filesystem::path folder = ruvtest::scratch_folder("ruv-xml");
    // The file layer takes a bare file name and a folder id in place of a full path.
    const short path = ruvtest::folder_id(folder);
    EXPECT_EQ(xmltree_document_writefile(doc, "out.xml", path, 0), 0);
    const std::string text = ruvtest::read_file(folder / "out.xml");
    std::filesystem::remove_all(folder);
    return text;
}

TEST(XmlTree, ReadingBuildsElementsAttributesTextAndComments)
{
    const std::filesystem::path file = fixture_path("sample.xml");
    const short path = ruvtest::folder_id(file.parent_path());
    t_xmltree_document *doc = nullptr;
    ASSERT_EQ(xmltree_document_readfile("sample.xml", path, &doc), 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->filename, gensym("sample.xml"));
    EXPECT_EQ(doc->node.nodetype, gensym("document"));
    EXPECT_EQ(doc->header, 0);

    t_xmltree_node *a = doc->node.firstchild;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->nodename, gensym("a"));
    // The document holds a node of its own, which is both parent and owner of the top element.
    EXPECT_EQ(a->parentnode, &doc->node);
    EXPECT_EQ(a->ownerdocument, &doc->node);
    t_xmltree_attribute *x = xmltree_element_getattributenode(a, gensym("x"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->specified, 1);
    EXPECT_EQ(x->node.value_kind, XMLTREE_VALUE_TEXT);
    EXPECT_STREQ(x->node.value_text, "1 2");
    atom_long values[4] = {};
    // The value stays stored as the text "1 2" and is turned into numbers on request. The result
    // is the number of values found, here 2 with room for 4.
    EXPECT_EQ(xmltree_element_getattribute_long_array(a, gensym("x"), 4, values), 2);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);

    ASSERT_EQ(linklist_getsize(a->childnodes), 3);
    t_xmltree_node *b = child(a, 0), *hi = child(a, 1), *c = child(a, 2);
    EXPECT_EQ(b->nodetype, gensym("element"));
    EXPECT_EQ(b->nodename, gensym("b"));
    EXPECT_EQ(hi->nodetype, gensym("text"));
    EXPECT_EQ(chardata(hi), "hi");
    EXPECT_EQ(c->nodetype, gensym("comment"));
    EXPECT_EQ(chardata(c), "c");
    // Child order is kept twice, in the childnodes list and in the sibling and end links, so an
    // edit has to update both.
    EXPECT_EQ(b->nextsibling, hi);
    EXPECT_EQ(hi->previoussibling, b);
    EXPECT_EQ(c->nextsibling, nullptr);
    EXPECT_EQ(a->firstchild, b);
    EXPECT_EQ(a->lastchild, c);

    // Attribute access through messages reads the same fields.
    long count = 0;
    atom *av = nullptr;
    // With count 0 and a null pointer the call allocates the atoms, which are released below.
    EXPECT_EQ(object_attr_getvalueof(a, gensym("nodename"), &count, &av), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(atom_getsym(av), gensym("a"));
    sysmem_freeptr(av);

    // The result is compared with a second fixture and not with the input, because writing lays
    // the text out anew with line breaks and tabs.
    EXPECT_EQ(written(doc), ruvtest::read_file(fixture_path("sample_written.xml")));
    xmltree_document_free(doc);
}

TEST(XmlTree, MixedDocumentIsWrittenByteForByte)
{
    t_xmltree_document *doc = nullptr;
    const short path = ruvtest::folder_id(std::filesystem::path(fixture_path("mixed.xml")).parent_path());
    ASSERT_EQ(xmltree_document_readfile("mixed.xml", path, &doc), 0);
    EXPECT_EQ(doc->header, 1);
    EXPECT_EQ(doc->encoding, gensym("utf-8"));
    EXPECT_EQ(doc->pi, 1);
    EXPECT_EQ(doc->pitarget, gensym("render"));
    EXPECT_EQ(written(doc), ruvtest::read_file(fixture_path("mixed_written.xml")));

    // Every text node of the subtree, and only those.
    linklist *texts = xmltree_document_getelementsbytagname(doc, gensym("text"));
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(linklist_getsize(texts), 5);
    for (long i = 0; i < linklist_getsize(texts); ++i)
        EXPECT_EQ(static_cast<t_xmltree_node *>(linklist_getindex(texts, i))->nodetype, gensym("text"));
    // Drops the list but leaves its nodes alone: they still belong to the tree and go with the
    // document below.
    linklist_chuck(texts);
    // No match gives null and not an empty list, so callers must test the pointer before asking
    // for a size.
    EXPECT_EQ(xmltree_document_getelementsbytagname(doc, gensym("missing")), nullptr);
    xmltree_document_free(doc);
}

TEST(XmlTree, DeclarationsSetTheHeaderOnlyForKnownLowerCaseEncodings)
{
    // The encoding reads utf-8 in three of these rows while the header is set in just one of them,
    // so the encoding alone does not tell whether a declaration was accepted.
    const struct {
        const char *declaration;
        char header;
        const char *encoding;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>", 1, "utf-8"},
        {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><r/>", 1, "iso-8859-1"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", 0, "utf-8"},
        {"<?xml version=\"1.0\"?><r/>", 0, "utf-8"},
    };
    for (const auto &c : cases) {
        t_xmltree_document *doc = parse(c.declaration);
        EXPECT_EQ(doc->header, c.header) << c.declaration;
        EXPECT_EQ(doc->encoding, gensym(c.encoding)) << c.declaration;
        xmltree_document_free(doc);
    }
}

TEST(XmlTree, LatinDocumentsAreReadAndWrittenInTheirEncoding)
{
    // "café" in ISO-8859-1: the tree holds UTF-8 and writes the bytes back as they came.
    const std::string latin = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><w>caf\xe9</w>";
    t_xmltree_document *doc = parse(latin);
    // The single byte E9 is held as the two bytes C3 A9.
    EXPECT_EQ(chardata(doc->node.firstchild->firstchild), "caf\xc3\xa9");
    // The character goes back to one byte, but the layout is not that of the input: the
    // declaration gains a standalone part and the text gets a line of its own.
    EXPECT_EQ(written(doc),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n\n<w>\n\tcaf\xe9\n</w>\n");
    xmltree_document_free(doc);
}

TEST(XmlTree, EntitiesAndTextLinesInTheFileForm)
{
    t_xmltree_document *doc = xmltree_document_new();
    // The document already exists at this point, so the call must leave earlier documents usable.
    xmltree_init();
    t_xmltree_node *root = xmltree_document_createelement(doc, gensym("root"));
    xmltree_node_appendchild(&doc->node, root);
    atom v;
    // The symbol contains spaces but is a single atom, so the attribute value is written with its
    // spaces as they are.
    atom_setsym(&v, gensym("<a> & \"b\" 'c'"));
    EXPECT_EQ(xmltree_element_setattribute(root, gensym("q"), 1, &v), 0);
    // When written, blank lines are dropped and the others trimmed at both ends and indented by
    // depth: "   one  " comes out as a tab and "one".
    t_xmltree_text *t = xmltree_document_createtextnode(doc, "\n\n   one  \n\n\t\t  two\t\n  \n");
    xmltree_node_appendchild(root, &t->node);
    // A node of nothing but white space adds no line to the file.
    t_xmltree_text *blank = xmltree_document_createtextnode(doc, " \n\t ");
    xmltree_node_appendchild(root, &blank->node);
    EXPECT_EQ(written(doc), "<root q=\"&lt;a&gt; &amp; &quot;b&quot; 'c'\">\n\tone\n\ttwo\n</root>\n");
    char *converted = xmltree_convert_entities("x<y&z>\"'");
    // The single quote is left as it is, here and in the attribute above, which is enough because
    // attributes are written in double quotes.
    EXPECT_STREQ(converted, "x&lt;y&amp;z&gt;&quot;'");
    sysmem_freeptr(converted);
    xmltree_document_free(doc);
}

TEST(XmlTree, AtomValuesAsTextAndTextValuesAsAtoms)
{
    t_xmltree_document *doc = xmltree_document_new();
    t_xmltree_node *el = xmltree_document_createelement(doc, gensym("e"));
    atom atoms[6];
    atom_setlong(&atoms[0], -3);
    atom_setfloat(&atoms[1], 1.5);
    atom_setfloat(&atoms[2], 2.0);
    atom_setsym(&atoms[3], gensym("sym"));
    // A comma atom needs no value, so setting the type is enough.
    atoms[4].type = atomtype_comma;
    atom_setlong(&atoms[5], 7);
    EXPECT_EQ(xmltree_node_nodevalue(el, nullptr, 6, atoms), 0);
    // Atoms are joined by single spaces, except that a comma sticks to the word before it. The
    // float 2.0 keeps its point as "2.", which tells it apart from the integer 2.
    EXPECT_EQ(value_string(el), "-3 1.5 2. sym, 7");

    // A caller's buffer gets at most size - 1 characters.
    char small[5];
    // A non-null pointer selects the caller's buffer instead of an allocation, with size giving
    // its room on entry.
    char *p = small;
    long size = sizeof small;
    EXPECT_EQ(xmltree_node_getnodevalasstring(el, &size, &p), 0);
    // Five bytes hold four characters and the ending zero, so the cut falls inside 1.5; a
    // shortened text can thus end in a wrong number.
    EXPECT_STREQ(small, "-3 1");
    EXPECT_EQ(size, 5);

    // The text is split at spaces and typed word by word: 4 becomes an integer, five a symbol and
    // 6.25 a float.
    EXPECT_EQ(xmltree_node_setnodevalasstring(el, "4 five 6.25"), 0);
    long count = 0;
    atom *out = nullptr;
    EXPECT_EQ(xmltree_node_getnodevalue(el, nullptr, &count, &out), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(atom_getlong(&out[0]), 4);
    EXPECT_EQ(atom_getsym(&out[1]), gensym("five"));
    EXPECT_DOUBLE_EQ(atom_getfloat(&out[2]), 6.25);
    sysmem_freeptr(out);
    // The single-value getter reads the first atom and ignores the others.
    EXPECT_EQ(xmltree_node_getnodevalue_long(el), 4);

    // An empty value leaves the caller's count alone and gives the empty text.
    EXPECT_EQ(xmltree_node_nodevalue(el, nullptr, 0, nullptr), 0);
    // The count still holds 3 from the call above and out points to released memory, so both are
    // reset before the getter that may leave them untouched.
    count = 0;
    out = nullptr;
    EXPECT_EQ(xmltree_node_getnodevalue(el, nullptr, &count, &out), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(value_string(el), "");
    EXPECT_EQ(xmltree_node_getnodevalue_long(el), 0);
    // The element was created by the document but never appended, so freeing the document would
    // not cover it.
    object_free(el);
    xmltree_document_free(doc);
}

TEST(XmlTree, TreeEditsKeepSiblingsAndEnds)
{
    t_xmltree_document *doc = xmltree_document_new();
    t_xmltree_node *root = xmltree_document_createelement(doc, gensym("root"));
    EXPECT_EQ(xmltree_node_appendchild(&doc->node, root), 0);
    t_xmltree_node *a = xmltree_document_createelement(doc, gensym("a"));
    t_xmltree_node *b = xmltree_document_createelement(doc, gensym("b"));
    t_xmltree_node *c = xmltree_document_createelement(doc, gensym("c"));
    t_xmltree_node *d = xmltree_document_createelement(doc, gensym("d"));
    // The failed call must leave a and b untouched, because both are inserted below.
    EXPECT_EQ(xmltree_node_replacechild(root, a, b), -1) << "no child list yet";
    EXPECT_EQ(xmltree_node_appendchild(root, b), 0);
    EXPECT_EQ(xmltree_node_insertbefore(root, a, b), 0);
    // A null reference node means the front here, the opposite of the DOM's insertBefore, which
    // appends in that case.
    EXPECT_EQ(xmltree_node_insertbefore(root, c, nullptr), 0);  // front
    // c a b
    EXPECT_EQ(root->firstchild, c);
    EXPECT_EQ(root->lastchild, b);
    EXPECT_EQ(c->nextsibling, a);
    EXPECT_EQ(a->previoussibling, c);
    EXPECT_EQ(a->nextsibling, b);
    EXPECT_EQ(b->previoussibling, a);
    EXPECT_EQ(a->ownerdocument, &doc->node);

    // The replaced node is freed by the call and not handed back as in the DOM, so a must not be
    // used from here on.
    EXPECT_EQ(xmltree_node_replacechild(root, d, a), 0);  // c d b; a freed
    EXPECT_EQ(c->nextsibling, d);
    EXPECT_EQ(d->previoussibling, c);
    EXPECT_EQ(d->nextsibling, b);
    EXPECT_EQ(b->previoussibling, d);
    EXPECT_EQ(xmltree_node_removechild(root, b), 0);  // c d
    EXPECT_EQ(root->lastchild, d);
    EXPECT_EQ(d->nextsibling, nullptr);
    EXPECT_EQ(xmltree_node_removechild(root, nullptr), -1);
    EXPECT_EQ(xmltree_node_haschildnodes(root), 1);
    EXPECT_EQ(xmltree_node_removeallchildren(root), 0);
    EXPECT_EQ(xmltree_node_haschildnodes(root), 0);
    // The end links must be cleared along with the list, or they would point to nodes that are
    // gone.
    EXPECT_EQ(root->firstchild, nullptr);
    EXPECT_EQ(root->lastchild, nullptr);

    // The same edits through messages.
    t_xmltree_node *e = xmltree_document_createelement(doc, gensym("e"));
    object_method(root, gensym("appendchild"), e);
    // The list had been emptied before, so this also shows that an emptied node takes children
    // again.
    EXPECT_EQ(root->firstchild, e);
    xmltree_document_free(doc);
}

TEST(XmlTree, AttributesAreReplacedNotDuplicated)
{
    t_xmltree_document *doc = xmltree_document_new();
    t_xmltree_node *el = xmltree_document_createelement(doc, gensym("e"));
    EXPECT_EQ(xmltree_element_setattribute_long(el, gensym("n"), 1), 0);
    // Setting the same name again overwrites the value, so the list keeps one entry and reads back
    // 2.
    EXPECT_EQ(xmltree_element_setattribute_long(el, gensym("n"), 2), 0);
    EXPECT_EQ(linklist_getsize(el->attributes), 1);
    EXPECT_EQ(xmltree_element_getattribute_long(el, gensym("n")), 2);

    t_xmltree_attribute *fresh = xmltree_document_createattribute(doc, gensym("n"));
    xmltree_node_nodevalue_sym(&fresh->node, gensym("three"));
    // Null comes back even though an attribute named n was replaced, so the old one cannot be
    // picked up from the result.
    EXPECT_EQ(xmltree_element_setattributenode(el, fresh), nullptr);
    EXPECT_EQ(linklist_getsize(el->attributes), 1);
    EXPECT_EQ(xmltree_element_getattribute_sym(el, gensym("n")), gensym("three"));

    EXPECT_EQ(xmltree_element_getattribute_sym(el, gensym("missing")), gensym(""));
    // A missing attribute looks like a stored 0 here, and like an empty symbol above; the -1 of
    // the general getter below tells the cases apart.
    EXPECT_EQ(xmltree_element_getattribute_long(el, gensym("missing")), 0);
    long count = 0;
    atom *av = nullptr;
    EXPECT_EQ(xmltree_element_getattribute(el, gensym("missing"), &count, &av), -1);
    EXPECT_EQ(xmltree_element_removeattribute(el, gensym("missing")), -1);
    EXPECT_EQ(xmltree_element_removeattribute(el, gensym("n")), 0);
    EXPECT_EQ(linklist_getsize(el->attributes), 0);
    EXPECT_EQ(xmltree_element_setattribute_sym(nullptr, gensym("n"), gensym("x")), -1);

    float floats[3] = {0.5f, 1.25f, -2.f};
    EXPECT_EQ(xmltree_element_setattribute_float_array(el, gensym("f"), 3, floats), 0);
    float back[2] = {};
    // The result is the number of stored values, 3, although just 2 fit. A caller must limit its
    // loop to the smaller of this number and its own room.
    EXPECT_EQ(xmltree_element_getattribute_float_array(el, gensym("f"), 2, back), 3);
    EXPECT_FLOAT_EQ(back[0], 0.5f);
    EXPECT_FLOAT_EQ(back[1], 1.25f);
    object_free(el);
    xmltree_document_free(doc);
}

TEST(XmlTree, CharacterDataEdits)
{
    t_xmltree_document *doc = xmltree_document_new();
    t_xmltree_text *t = xmltree_document_createtextnode(doc, "hello");
    // A count past the end is cut, so 10 from offset 1 gives "ello". An offset equal to the length
    // gives an empty string, not null, and that still has to be released.
    const struct {
        long offset, count;
        const char *expected;
    } substrings[] = {{1, 3, "ell"}, {1, 10, "ello"}, {0, 0, ""}, {4, 1, "o"}, {5, 2, ""}};
    for (const auto &s : substrings) {
        char *sub = xmltree_charnode_substringdata(t, s.offset, s.count);
        ASSERT_NE(sub, nullptr);
        EXPECT_STREQ(sub, s.expected) << s.offset << "," << s.count;
        sysmem_freeptr(sub);
    }
    EXPECT_EQ(xmltree_charnode_appenddata(t, " world"), 0);
    EXPECT_EQ(xmltree_charnode_insertdata(t, 0, ">"), 0);
    // After the two calls above the text is ">hello world". Deleting from offset 6 removes "
    // world", with the count of 100 cut to what is there, and the replacement then turns the h at
    // offset 1 into J.
    EXPECT_EQ(xmltree_charnode_deletedata(t, 6, 100), 0);
    EXPECT_EQ(xmltree_charnode_replacedata(t, 1, 1, "J"), 0);
    EXPECT_STREQ(t->data, ">Jello");
    // The length field is stored beside the text, so each edit has to keep it in step.
    EXPECT_EQ(t->length, 6);
    object_free(t);
    xmltree_document_free(doc);
}

TEST(XmlTree, LongTextsTagsAndValuesStayWhole)
{
    // Far past any fixed buffer: a 100,000-byte character run, a 20,000-byte
    // attribute value and a printed line of over 10,000 characters.
    const std::string run(100000, 'r');
    const std::string big(20000, 'v');
    t_xmltree_document *doc = parse("<t a=\"" + big + "\">" + run + "</t>");
    t_xmltree_node *t = doc->node.firstchild;
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->firstchild, nullptr);
    EXPECT_EQ(reinterpret_cast<t_xmltree_charnode *>(t->firstchild)->length, 100000);
    // Compared inside EXPECT_TRUE so that a failure does not print both 100,000-character strings.
    EXPECT_TRUE(chardata(t->firstchild) == run);
    const std::string file = written(doc);
    EXPECT_TRUE(file == "<t a=\"" + big + "\">\n\t" + run + "\n</t>\n") << file.size();

    // 3,000 words of 4 letters with 2,999 spaces between them make a value of 14,999 characters.
    std::vector<atom> many(3000);
    for (auto &a : many) atom_setsym(&a, gensym("word"));
    xmltree_element_setattribute(t, gensym("w"), static_cast<long>(many.size()), many.data());
    std::string words;
    for (size_t i = 0; i < many.size(); ++i) words += i ? " word" : "word";
    {
        // The capture is limited to this block, so it holds just the lines of the print call.
        ConsoleCapture cap;
        xmltree_document_print(doc);
        const std::vector<std::string> texts = cap.texts();
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_TRUE(texts[0] == "<t a=\"" + big + "\" w=\"" + words + "\">") << texts[0].size();
        // Printing shows a text node as an empty tag, so the 100,000 characters do not reach the
        // console, unlike the attribute values, which appear in full.
        EXPECT_EQ(texts[1], "    <text />");
        EXPECT_EQ(texts[2], "</t>");
    }
    xmltree_document_free(doc);
}

TEST(XmlTree, MalformedInputKeepsWhatWasReadAndSaysWhere)
{
    t_xmltree_document *doc = xmltree_document_new();
    // The first line takes 4 bytes and the second 11, so the third starts at offset 15. The name
    // in its wrong end tag is 8 bytes further on, at 23, and the message quotes the line from
    // there on.
    const std::string text = "<a>\n<b>one</b>\n<c>two</d>\n</a>";
    ConsoleCapture cap;
    EXPECT_EQ(xmltree_document_read_frombuffer(doc, text.data(), static_cast<long>(text.size())), -1);
    EXPECT_EQ(cap.texts(1), (std::vector<std::string>{
                                "xmltree_document: error reading buffer at byte offset 23 / mismatched tag",
                                "line (3): d>"}));
    t_xmltree_node *a = doc->node.firstchild;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->nodename, gensym("a"));
    linklist *elements = xmltree_document_getelementsbytagname(doc, gensym("c"));
    ASSERT_NE(elements, nullptr);
    // The element c stays in the tree with its text although its end tag never matched, so a
    // caller can still use what came before the error.
    EXPECT_EQ(chardata(static_cast<t_xmltree_node *>(linklist_getindex(elements, 0))->firstchild), "two");
    linklist_chuck(elements);

    // A file that is missing.
    t_xmltree_document *missing = nullptr;
    EXPECT_EQ(xmltree_document_readfile("no-such-file.xml", path_getdefault(), &missing), -1);
    // No document is handed out on failure, so there is nothing to free.
    EXPECT_EQ(missing, nullptr);
    xmltree_document_free(doc);
}

TEST(XmlTree, TextSlurpGathersTextNodes)
{
    t_xmltree_document *doc = parse("<p>  one \"two\"\n\n three<b/>TEXT_HERE<b/>four</p>");
    char buffer[64];
    t_xml_textslurp_state state{buffer, sizeof buffer, 0};
    buffer[0] = 0;
    // The walk passes the b elements too, which add nothing. Leading blanks go, inner white space
    // shrinks to one space, double quotes become single ones, the TEXT_HERE text is left out, and
    // the pieces are joined by a space.
    linklist_funall(doc->node.firstchild->childnodes, xml_textslurp, &state);
    EXPECT_STREQ(buffer, "one 'two' three four");
    char tiny[6];
    t_xml_textslurp_state small{tiny, sizeof tiny, 0};
    linklist_funall(doc->node.firstchild->childnodes, xml_textslurp, &small);
    // Six bytes leave room for five characters and the ending zero. Later nodes are still passed
    // in after the buffer is full and must not write past it.
    EXPECT_STREQ(tiny, "one '");
    xmltree_document_free(doc);
}

}  // namespace
