// The Window menu's items: the order their titles sort in through the kernel's list
// sort (byte order, equal titles kept in walk order) and the labels they give.
#include "ruv/windowitem.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

// A window standing in for a "jwind": a title symbol (none when not set) and a tag.
struct FakeWindow {
    object ob;
    symbol *title;
    long tag;
};

ruvclass *fake_window_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("windowitem_test_window", nullptr, nullptr, sizeof(FakeWindow), nullptr, 0);
        class_addattr(
            k, attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr, offsetof(FakeWindow, title)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct Windows {
    std::vector<FakeWindow *> all;
    FakeWindow *add(const char *title, long tag)
    {
        auto *w = static_cast<FakeWindow *>(object_alloc(fake_window_class()));
        w->title = title ? gensym(title) : nullptr;
        w->tag = tag;
        all.push_back(w);
        return w;
    }
    ~Windows()
    {
        for (FakeWindow *w : all) object_free(w);
    }
};

std::string title_of(void *item)
{
    char buf[512];
    windowitem_makemenutitle(item, buf);
    return buf;
}

TEST(WindowItem, SortsTitlesInByteOrderKeepingEqualOnesInWalkOrder)
{
    struct Case {
        std::vector<const char *> titles;  // in walk order
        std::vector<std::string> listed;   // title and walk position of each entry
    };
    const Case cases[] = {
        {{"beta", "Alpha", "alpha"}, {"Alpha 1", "alpha 2", "beta 0"}},
        {{"Untitled", "Zed", "Untitled"}, {"Untitled 0", "Untitled 2", "Zed 1"}},
        {{"b", nullptr, "A"}, {"<untitled> 1", "A 2", "b 0"}},
    };
    for (const Case &c : cases) {
        Windows windows;
        linklist *items = linklist_new();
        for (size_t i = 0; i < c.titles.size(); ++i)
            linklist_append(items, windowitem_new(&windows.add(c.titles[i], (long)i)->ob, nullptr));
        linklist_sort(items, windowitem_comparetitles);
        std::vector<std::string> listed;
        for (long i = 0; i < linklist_getsize(items); ++i) {
            auto *item = static_cast<t_windowitem *>(linklist_getindex(items, i));
            listed.push_back(title_of(item) + " " +
                             std::to_string(reinterpret_cast<FakeWindow *>(item->window)->tag));
        }
        EXPECT_EQ(listed, c.listed) << c.titles.size();
        object_free(items);
    }
}

TEST(WindowItem, TitlesAreCutAtTheMenuBufferAndMissingOnesNamedUntitled)
{
    Windows windows;
    const std::string long_title(600, 'x');
    t_windowitem *item = windowitem_new(&windows.add(long_title.c_str(), 0)->ob, nullptr);
    EXPECT_EQ(title_of(item), long_title.substr(0, 511));
    t_windowitem *none = windowitem_new(nullptr, nullptr);
    EXPECT_EQ(title_of(none), "<untitled>");
    EXPECT_EQ(windowitem_comparetitles(none, none), 1);
    object_free(item);
    object_free(none);
}

}  // namespace
