// The shipped object category table: every box class the program registers for users
// has an entry in interfaces/obj-qlookup.json with a category and a digest.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "app/app_firstuse.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/objdata.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace fs = std::filesystem;

namespace {

// Classes that only the program itself makes: placeholders, the object box's own
// forms, and the boxes of its windows, previews and test surfaces.
const std::set<std::string> kInternal = {
    "bbbang",         "clickscreen",    "deviceviewer",     "dvwindow",      "filldemo",
    "jbogus",         "juibogus",       "jgraphics_tester", "newex",         "newobj",
    "rcviewer",       "helpoverui",     "tourguide",        "lessonlist",    "scrubber",
    "lessondescui",   "calendarwindow", "node.script",      "searchhandler", "searchserverhandler",
    "calendarstream", "patcherbrowser"};

TEST(ShippedObjectCategories, EveryUserClassHasACategoryAndADigest)
{
    char resources[MAX_PATH_CHARS];
    ASSERT_EQ(path_standardfolder(PATH_FOLDER_RESOURCES, resources), 0);
    const fs::path interfaces = fs::path(resources) / "interfaces";
    fs::create_directories(interfaces);
    fs::copy_file(fs::path(RUV_SOURCE_DIR) / "interfaces" / "obj-qlookup.json",
                  interfaces / "obj-qlookup.json", fs::copy_options::overwrite_existing);
    ASSERT_EQ(objdata_init(), 0);

    std::map<std::string, std::string> digests;  // class -> digest, for the classes listed somewhere
    hashtab *all = objdata_performfilter(
        [](void *context, symbol *name, symbol *digest, long, symbol *) -> long {
            (*static_cast<std::map<std::string, std::string> *>(context))[name->name] =
                digest ? digest->name : "";
            return 1;
        },
        &digests, 0, 0, nullptr);
    ASSERT_NE(all, nullptr);

    jpatcher_api_init();
    internals_initclass();
    firstuse_classes_register();
    long count = 0;
    symbol **names = nullptr;
    ASSERT_EQ(class_namespace_getclassnames(gensym("box"), &count, &names), 0);
    for (long i = 0; i < count; ++i) {
        const std::string name = names[i]->name;
        if (kInternal.count(name)) continue;
        auto found = digests.find(name);
        ASSERT_NE(found, digests.end()) << name << " has no entry";
        EXPECT_FALSE(found->second.empty()) << name << " has no digest";
        dictionary *entry = nullptr;
        bool listed = false;
        for (const char *category : {"Basic", "Math", "Logic", "Control", "Data", "Lists", "Messages", "MIDI",
                                     "Interface", "Patching"})
            listed = listed || objdata_getobjectbynameincategory(gensym(category), names[i], &entry) == 0;
        EXPECT_TRUE(listed) << name << " is in no category";
    }
    sysmem_freeptr(names);
    objdata_freefilterresult(all);
}

}  // namespace
