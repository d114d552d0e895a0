// Small file helpers the kernel tests share: scratch folders, whole-file reads and
// writes, empty marker files, path ids of folders and the settings folder of the
// test run.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ruv/path.h"

namespace ruvtest {

// A new empty folder "/tmp/<stem>-XXXXXX" of the caller's; empty (and a failure
// recorded) when it cannot be made.
inline std::filesystem::path scratch_folder(const std::string &stem)
{
    std::string templ = "/tmp/" + stem + "-XXXXXX";
    if (!mkdtemp(templ.data())) {
        ADD_FAILURE() << "cannot make a scratch folder " << templ;
        return {};
    }
    return templ;
}

// The whole file as bytes; "" when it cannot be read.
inline std::string read_file(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the bytes, making the folders on the way.
inline void write_file(const std::filesystem::path &p, const std::string &text)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A small file that only has to exist.
inline void touch(const std::filesystem::path &p)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// The path id of an existing folder.
inline short folder_id(const std::filesystem::path &folder)
{
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    EXPECT_EQ(path_frompathname(folder.c_str(), &id, name), 0) << folder;
    return id;
}

// The settings folder as the path layer names it (the test run roots it).
inline std::filesystem::path settings_folder()
{
    char folder[MAX_PATH_CHARS];
    EXPECT_EQ(path_standardfolder(PATH_FOLDER_PREFERENCES, folder), 0);
    return folder;
}

}  // namespace ruvtest
