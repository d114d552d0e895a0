// Small file helpers the kernel tests share: scratch folders, whole-file reads and
// writes, empty marker files, path ids of folders, the settings folder of the test run,
// and keepers that put a folder or the kernel's root back as a test found them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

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

// One of the path layer's standard folders (PATH_FOLDER_...), as it names it.
inline std::filesystem::path standard_folder(long which)
{
    char folder[MAX_PATH_CHARS] = "";
    path_standardfolder(which, folder);
    return folder;
}

// The settings folder as the path layer names it (the test run roots it).
inline std::filesystem::path settings_folder()
{
    char folder[MAX_PATH_CHARS];
    EXPECT_EQ(path_standardfolder(PATH_FOLDER_PREFERENCES, folder), 0);
    return folder;
}

// Puts the kernel's root back as it was when made. The tests of one program share the
// kernel: one that roots it elsewhere and then clears the root leaves every later test,
// and the settings the kernel writes as it shuts down, under the default root.
class RootKept {
public:
    RootKept() { path_getruvroot(root_); }
    ~RootKept() { path_setruvroot(root_); }
    RootKept(const RootKept &) = delete;
    RootKept &operator=(const RootKept &) = delete;

private:
    char root_[MAX_PATH_CHARS] = "";
};

// Puts a folder back as it was when made (or when restore() is called): what was made in
// it since goes, and files changed or removed get their bytes back.
class FolderKept {
public:
    explicit FolderKept(std::filesystem::path folder) : folder_(std::move(folder))
    {
        std::error_code ec;
        existed_ = std::filesystem::is_directory(folder_, ec);
        if (!existed_) return;
        for (auto it = std::filesystem::recursive_directory_iterator(folder_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::filesystem::path relative = it->path().lexically_relative(folder_);
            entries_.insert(relative);
            if (it->is_regular_file(ec) && !it->is_symlink(ec)) files_[relative] = read_file(it->path());
        }
    }

    ~FolderKept() { restore(); }

    // Puts the folder back once: the names, relative to it, that were removed or put back.
    std::vector<std::string> restore()
    {
        std::vector<std::string> changed;
        if (restored_) return changed;
        restored_ = true;
        std::error_code ec;
        std::set<std::filesystem::path> added;
        for (auto it = std::filesystem::recursive_directory_iterator(folder_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::filesystem::path relative = it->path().lexically_relative(folder_);
            if (entries_.count(relative)) continue;
            added.insert(relative);
            it.disable_recursion_pending();
        }
        for (const std::filesystem::path &relative : added) {
            std::filesystem::remove_all(folder_ / relative, ec);
            changed.push_back(relative.string());
        }
        if (!existed_) {
            std::filesystem::remove_all(folder_, ec);
            return changed;
        }
        for (const auto &[relative, bytes] : files_) {
            const std::filesystem::path p = folder_ / relative;
            if (std::filesystem::exists(p, ec) && read_file(p) == bytes) continue;
            write_file(p, bytes);
            changed.push_back(relative.string());
        }
        return changed;
    }

    FolderKept(const FolderKept &) = delete;
    FolderKept &operator=(const FolderKept &) = delete;

private:
    std::filesystem::path folder_;
    bool existed_ = false;
    bool restored_ = false;
    std::set<std::filesystem::path> entries_;
    std::map<std::filesystem::path, std::string> files_;
};

}  // namespace ruvtest
