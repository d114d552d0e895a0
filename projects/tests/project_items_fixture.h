// The fixture of the item tests: a project "Song" in a temporary folder, loaded from the
// document a test writes, and the names of its items by category as kept and as written.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ruv/dictionary.h"
#include "ruv/patcher.h"
#include "ruv/object.h"
#include "ruv/project.h"
#include "ruv/symbol.h"
#include "test_files.h"

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

class ProjectItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        project_init();
        jpatcher_api_init();
        root_ = ruvtest::scratch_folder("ruv-items");
        song_ = root_ / "Song";
        fs::create_directories(song_);
    }
    void TearDown() override
    {
        if (p_) object_free(p_);
        fs::remove_all(root_);
    }

    project *load(const std::string &doc)
    {
        ruvtest::write_file(song_ / "Song.ruvproj", doc);
        p_ = project_load("Song.ruvproj", ruvtest::folder_id(song_));
        return p_;
    }

    // The names of a category's items in display order.
    std::vector<std::string> names(const char *category)
    {
        std::vector<std::string> out;
        dictionary *d = project_category_dictionary(p_, project_catref_fromname(gensym(category)));
        long n = 0;
        symbol **keys = nullptr;
        if (!d || dictionary_getkeys_ordered(d, &n, &keys) != 0) return out;
        for (long i = 0; i < n; i++) out.emplace_back(keys[i]->name);
        dictionary_freekeys(d, n, keys);
        return out;
    }

    // The names written under "contents" for a category, in the order written.
    std::vector<std::string> written(const char *category)
    {
        std::vector<std::string> out;
        dictionary *contents = project_serialize_contents(p_, 0);
        object *cat = nullptr;
        if (dictionary_getdictionary(contents, gensym(category), &cat) == 0) {
            long n = 0;
            symbol **keys = nullptr;
            auto *d = reinterpret_cast<dictionary *>(cat);
            dictionary_getkeys_ordered(d, &n, &keys);
            for (long i = 0; i < n; i++) out.emplace_back(keys[i]->name);
            dictionary_freekeys(d, n, keys);
        }
        object_free(contents);
        return out;
    }

    // The item of that name, or null.
    dataspec *item(const char *name)
    {
        dataspec *spec = nullptr;
        return project_itemname_is_unique(p_, name, &spec) == 0 ? spec : nullptr;
    }

    static short id(const fs::path &folder) { return ruvtest::folder_id(folder); }

    fs::path root_, song_;
    project *p_ = nullptr;
};
