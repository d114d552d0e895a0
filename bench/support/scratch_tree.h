// A temporary folder that a benchmark fills once and that goes when the program ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

namespace ruvbench {

// The folder "/tmp/<stem>-XXXXXX", filled by fill on first use; empty when it cannot
// be made. Removed with everything in it at exit.
inline const std::filesystem::path &scratch_tree(
    const std::string &stem, const std::function<void(const std::filesystem::path &)> &fill)
{
    struct Tree {
        std::filesystem::path root;
        ~Tree()
        {
            std::error_code ec;
            if (!root.empty()) std::filesystem::remove_all(root, ec);
        }
    };
    static Tree tree = [&] {
        std::string templ = "/tmp/" + stem + "-XXXXXX";
        Tree t;
        if (mkdtemp(templ.data())) {
            t.root = templ;
            fill(t.root);
        }
        return t;
    }();
    return tree.root;
}

}  // namespace ruvbench
