// The browser communicator's stand-in behind the browser backend: bound only where no
// other communicator is, the package manager's requests answered by the package
// services, and files a page opens reported back to that page.
#include "platform/browsercommunicator/browsercommunicator.h"

#include <gtest/gtest.h>

#include <string>

#include "pelloran_test_support.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "test_json.h"

namespace {

using namespace pelloran_test;

object *bound()
{
    return static_cast<object *>(gensym("unibrowser_communicator")->thing);
}

class BrowserCommunicator : public PelloranTest {
protected:
    void SetUp() override
    {
        PelloranTest::SetUp();
        gensym("unibrowser_communicator")->thing = nullptr;
        browsercommunicator_init();
    }
    void TearDown() override { browsercommunicator_free(); }
    // The data of the reply to the request on the package manager's page.
    dictionary *ask(Page &page, const std::string &text)
    {
        page.ws.send_text(text);
        dictionary *envelope = ruvtest::dictionary_from_json(page.ws.read_text().c_str());
        object *data = nullptr;
        dictionary *copy = nullptr;
        if (envelope && dictionary_getdictionary(envelope, gensym("data"), &data) == 0 && data)
            copy = dictionary_clone(reinterpret_cast<dictionary *>(data));
        if (envelope) object_free(envelope);
        return copy;
    }
};

TEST_F(BrowserCommunicator, TheStandInIsBoundOnlyWhereNoOtherIs)
{
    ASSERT_NE(bound(), nullptr);
    EXPECT_EQ(object_classname(bound()), gensym("browsercommunicator"));
    browsercommunicator_free();
    EXPECT_EQ(bound(), nullptr);
    object *other = instance("##pelloran_docs##");
    gensym("unibrowser_communicator")->thing = other;
    browsercommunicator_init();
    EXPECT_EQ(bound(), other);
    browsercommunicator_free();
    EXPECT_EQ(bound(), other) << "another communicator stays bound";
    gensym("unibrowser_communicator")->thing = nullptr;
}

TEST_F(BrowserCommunicator, PackageRequestsAreAnsweredByThePackageServices)
{
    Page page(instance("##pelloran_pman##"));
    page.listen();
    const struct {
        std::string request, key;
        long value;
    } cases[] = {
        // The package services know no such package (unbound, the answer would be 0).
        {R"(package_remove 1 {"name": "no such package"})", "remove", -1},
        {R"(package_enable 2 {"name": "no such package"})", "enable", -1},
        // Only archives on this computer can be installed.
        {R"(package_install 3 {"url": "https://example.com/p.zip"})", "status", -1},
        {R"(package_setdomain 4 {"name": "no such package"})", "status", -1},
    };
    for (const auto &c : cases) {
        dictionary *d = ask(page, c.request);
        ASSERT_NE(d, nullptr) << c.request;
        atom_long v = -999;
        dictionary_getlong(d, gensym(c.key.c_str()), &v);
        EXPECT_EQ(v, c.value) << c.request;
        object_free(d);
    }
    dictionary *lists = ask(page, "get_package_list 5");
    ASSERT_NE(lists, nullptr);
    EXPECT_TRUE(dictionary_entryisatomarray(lists, gensym("local"))) << "the installed packages' category";
    object_free(lists);
}

// The page that asked to open files hears which were handed to the application.
TEST_F(BrowserCommunicator, OpenedFilesAreReportedToThePageThatAsked)
{
    Page page(instance("##pelloran_file##"));
    page.listen();
    atom file;
    atom_setobj(&file, string_new("/nowhere/a.ruvpat"));
    atomarray *files = atomarray_new(1, &file);
    atomarray_flags(files, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary *request = dictionary_new();
    dictionary_appendstring(request, gensym("id"), "9");
    dictionary_appendstring(request, gensym("browsertype"), "file");
    dictionary_appendatomarray(request, gensym("filelist"), reinterpret_cast<object *>(files));
    atom a;
    atom_setobj(&a, request);
    typedmess(bound(), gensym("openfiles"), 1, &a);
    object_free(request);
    dictionary *pushed = ruvtest::dictionary_from_json(page.ws.read_text().c_str());
    ASSERT_NE(pushed, nullptr);
    const char *id = nullptr;
    dictionary_getstring(pushed, gensym("id"), &id);
    EXPECT_STREQ(id, "open_files");
    object *data = nullptr;
    ASSERT_EQ(dictionary_getdictionary(pushed, gensym("data"), &data), 0);
    long n = 0;
    atom *list = nullptr;
    ASSERT_EQ(dictionary_getatoms(reinterpret_cast<dictionary *>(data), gensym("filelist"), &n, &list), 0);
    ASSERT_EQ(n, 1);
    object_free(pushed);
}

}  // namespace
