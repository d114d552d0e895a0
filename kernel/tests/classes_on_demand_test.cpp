// The kernel's classes that few programs use (the XML tree nodes, the demonstration
// classes) are made when first asked for: by name, by their own functions, or by
// their maker called directly (the XML tree's), each finds one class as if it had
// been made at start-up. Every test runs in a process of its own, so each asks first.
#include <gtest/gtest.h>

#include <string>

#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/xmltree.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

std::string name_of(ruvclass *c)
{
    return c ? class_nameget(c)->name : "(none)";
}

const char *const kNames[] = {"xmltree_document", "xmltree_element", "xmltree_attribute", "xmltree_text",
                              "xmltree_comment",  "xmltree_cdata",   "obex_tester",       "obex_tester_subclass"};

TEST(ClassesOnDemand, EachIsFoundByNameOnceAndItsObjectsWork)
{
    for (const char *name : kNames) {
        SCOPED_TRACE(name);
        ruvclass *found = class_findbyname(S("nobox"), S(name));
        EXPECT_EQ(name_of(found), name);
        EXPECT_EQ(class_findbyname(S("nobox"), S(name)), found) << "made a second time";
    }
    // A node made by name belongs to the class the tree's own functions make.
    t_xmltree_document *doc = xmltree_document_new();
    ASSERT_NE(doc, nullptr);
    t_xmltree_element *el = xmltree_document_createelement(doc, S("a"));
    ASSERT_NE(el, nullptr);
    EXPECT_EQ(object_class(el), class_findbyname(S("nobox"), S("xmltree_element")));
    object_free(el);
    xmltree_document_free(doc);
}

TEST(ClassesOnDemand, TheTreeFunctionsMakeTheirClassesBeforeAnyLookUp)
{
    t_xmltree_document *doc = xmltree_document_new();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(object_classname(doc), S("xmltree_document"));
    EXPECT_EQ(object_class(doc), class_findbyname(S("nobox"), S("xmltree_document")));
    xmltree_document_free(doc);
}

TEST(ClassesOnDemand, AMakerCalledDirectlyMakesItsClassesOnceAndLeavesNonePending)
{
    // Its own registrations must not start it again (that would never return, or
    // register a second class of the name), and no name stays pending for a look-up.
    xmltree_init();
    for (const char *name : kNames) {
        SCOPED_TRACE(name);
        ruvclass *made = class_getifloaded(S("nobox"), S(name));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(class_findbyname(S("nobox"), S(name)), made);
    }
    ruvclass *element = class_findbyname(S("nobox"), S("xmltree_element"));
    xmltree_init();
    EXPECT_EQ(class_findbyname(S("nobox"), S("xmltree_element")), element);
}

}  // namespace
