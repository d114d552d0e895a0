// For the browser's tests: a file-list collection of the given file names written to
// the user's collection folder.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "ruv/atom.h"
#include "ruv/collection.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace ruvtest {

inline void write_user_collection(const char *name, const std::vector<const char *> &files)
{
    std::vector<atom> av(files.size());
    for (size_t i = 0; i < files.size(); ++i) atom_setsym(&av[i], gensym(files[i]));
    t_collection *c =
        collection_new(gensym(name), COLLECTION_TYPE_FILELIST, static_cast<long>(av.size()), av.data());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(collection_write(c, collection_userfolder(1)), 0);
    object_free(c);
}

}  // namespace ruvtest
