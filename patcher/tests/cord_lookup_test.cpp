// Finding a patch cord by its two ends, which the patcher answers from its cords by
// source box: cords made whole at once, a cord begun at its inlet end and given its
// outlet later, cords that went, which are found no more, and a box with many cords
// leaving it, which come and go in any order; and a patcher of many boxes whose
// cords come and go in a shuffled order, every cord found by its ends throughout; a
// document's patcher after its load, its boxes found by id and its cords by their ends
// whatever is edited first; the cords of each box, found by the box in the patcher's
// order through any run of edits; and the table itself over cords at any address, its
// tags kept or dropped, and over boxes at any stride, a box without cords looked up
// without reading a cord.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/document/cords_by_box.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher_test_support.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

class CordLookup : public patcher_test::PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        p = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        ASSERT_NE(p, nullptr);
        for (object *&b : boxes) {
            b = patcher_test::make_box(p, R"({"ruvclass": "testbox", "inner": "tracker"})");
            ASSERT_NE(b, nullptr);
        }
    }
    void TearDown() override
    {
        object_free(p);
        PatcherTest::TearDown();
    }
    object *find(object *from, object *to) { return jpatcher_findpatchline(p, from, 0, to, 0); }
    // A cord that so far has only its inlet end, at box `to`.
    object *begun_at_inlet(object *to) { return patcher_test::cord_begun_at_inlet(p, to); }

    jpatcher *p = nullptr;
    object *boxes[4] = {};
};

TEST_F(CordLookup, ACordIsFoundByItsEndsHoweverItWasMadeAndNotOnceItIsGone)
{
    object *a = boxes[0], *b = boxes[1], *c = boxes[2];
    object *ab = jpatcher_doconnectobj(p, a, 0, b, 0);
    object *bc = jpatcher_doconnectobj(p, b, 0, c, 0);
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(find(a, b), ab);
    EXPECT_EQ(find(b, c), bc);
    EXPECT_EQ(find(a, c), nullptr);
    EXPECT_EQ(find(b, a), nullptr);
    EXPECT_EQ(jpatcher_doconnectobj(p, a, 0, b, 0), nullptr) << "the same ends make one cord";

    object *ac = begun_at_inlet(c);
    ASSERT_NE(ac, nullptr);
    EXPECT_EQ(jpatchline_get_box1(ac), nullptr);
    EXPECT_EQ(find(a, c), nullptr);
    ASSERT_EQ(jpatchline_completeconnection(ac, a, 0), 0);
    EXPECT_EQ(find(a, c), ac) << "a cord given its outlet end later is found by it";

    object_free(ab);
    EXPECT_EQ(find(a, b), nullptr);
    EXPECT_EQ(find(a, c), ac);
    object *again = jpatcher_doconnectobj(p, a, 0, b, 0);
    EXPECT_NE(again, nullptr) << "the ends of a cord that went are free again";
    EXPECT_EQ(find(a, b), again);

    object_free(ac);
    EXPECT_EQ(find(a, c), nullptr);
    EXPECT_EQ(jpatcher_getlinecount(p), 2);
}

// A box holds one cord leaving it in its slot and a list past one: each is found by
// its ends while the others come and go, the newest of two with the same ends first.
TEST_F(CordLookup, CordsLeavingOneBoxAreFoundWhileOthersComeAndGo)
{
    object *a = boxes[0], *b = boxes[1], *c = boxes[2], *d = boxes[3];
    object *ab = jpatcher_doconnectobj(p, a, 0, b, 0);
    object *ac = jpatcher_doconnectobj(p, a, 0, c, 0);
    object *ad = jpatcher_doconnectobj(p, a, 0, d, 0);
    ASSERT_TRUE(ab && ac && ad);
    EXPECT_EQ(find(a, b), ab);
    EXPECT_EQ(find(a, c), ac);
    EXPECT_EQ(find(a, d), ad);
    object_free(ac);
    EXPECT_EQ(find(a, c), nullptr);
    EXPECT_EQ(find(a, b), ab);
    EXPECT_EQ(find(a, d), ad);
    object_free(ab);
    EXPECT_EQ(find(a, b), nullptr);
    EXPECT_EQ(find(a, d), ad) << "back to one cord, it is still found";
    object *ac2 = jpatcher_doconnectobj(p, a, 0, c, 0);
    ASSERT_NE(ac2, nullptr);
    EXPECT_EQ(find(a, c), ac2);
    object_free(ad);
    object_free(ac2);
    for (object *to : {b, c, d}) EXPECT_EQ(find(a, to), nullptr);
    EXPECT_EQ(jpatcher_getlinecount(p), 0);
    // Cords begun at their inlet end are listed apart until they are given their box.
    object *xb = begun_at_inlet(b), *xc = begun_at_inlet(c);
    ASSERT_TRUE(xb && xc);
    ASSERT_EQ(jpatchline_completeconnection(xc, d, 0), 0);
    EXPECT_EQ(find(d, c), xc);
    object_free(xb);
    EXPECT_EQ(find(d, c), xc);
    object_free(xc);
    EXPECT_EQ(find(d, c), nullptr);
}

// The table grows past many sizes and shrinks again as cords go, its slots moving as
// others leave; boxes with one cord, with several and with none mix throughout.
TEST_F(CordLookup, AmongThousandsOfCordsThatComeAndGoEachIsFoundByItsEnds)
{
    constexpr int kBoxes = 1500;
    std::vector<object *> many;
    for (int i = 0; i < kBoxes; ++i) {
        many.push_back(patcher_test::make_box(p, R"({"ruvclass": "testbox", "inner": "tracker"})"));
        ASSERT_NE(many.back(), nullptr);
    }
    std::mt19937 random(117);
    std::map<std::pair<int, int>, object *> made;  // the cords by the places of their ends
    const auto check = [&](const char *when) {
        for (const auto &[ends, line] : made)
            ASSERT_EQ(find(many[ends.first], many[ends.second]), line)
                << when << ": " << ends.first << " to " << ends.second;
        for (int k = 0; k < 200; ++k) {
            const int from = static_cast<int>(random() % kBoxes), to = static_cast<int>(random() % kBoxes);
            if (!made.count({from, to})) ASSERT_EQ(find(many[from], many[to]), nullptr) << when;
        }
    };
    // Every box to the next; every tenth to three more besides.
    for (int i = 0; i + 1 < kBoxes; ++i) made[{i, i + 1}] = nullptr;
    for (int i = 0; i + 4 < kBoxes; i += 10)
        for (int k = 2; k <= 4; ++k) made[{i, i + k}] = nullptr;
    std::vector<std::pair<int, int>> order;
    for (const auto &entry : made) order.push_back(entry.first);
    std::shuffle(order.begin(), order.end(), random);
    for (const auto &ends : order) {
        made[ends] = jpatcher_doconnectobj(p, many[ends.first], 0, many[ends.second], 0);
        ASSERT_NE(made[ends], nullptr);
    }
    check("all made");
    // Nine of ten go, in another order, looked for along the way.
    std::shuffle(order.begin(), order.end(), random);
    for (size_t k = 0; k < order.size(); ++k) {
        if (k % 10 == 9) continue;
        object_free(made[order[k]]);
        made.erase(order[k]);
        if (k % 500 == 0) check("going");
    }
    check("a tenth left");
    EXPECT_EQ(jpatcher_getlinecount(p), static_cast<long>(made.size()));
    // And they come back.
    for (size_t k = 0; k < order.size(); k += 10) {
        if (made.count(order[k])) continue;
        made[order[k]] = jpatcher_doconnectobj(p, many[order[k].first], 0, many[order[k].second], 0);
        ASSERT_NE(made[order[k]], nullptr);
    }
    check("some back");
}

// The cords touching a box, as freeing or moving it finds them, are those a walk over
// every cord from the newest meets, in that order, through a run of random edits: cords
// made whole, begun at one end and given the other later (to the box itself too),
// freed alone or with their boxes, the patcher's cords falling to a few and growing
// again (so that the index by box lets go and is made again).
TEST_F(CordLookup, EachBoxsCordsAreFoundInThePatchersOrderThroughAnyEdits)
{
    std::vector<object *> many;
    for (int i = 0; i < 120; ++i) many.push_back(patcher_test::make_box(p, R"({"ruvclass": "testbox", "inner": "tracker"})"));
    std::mt19937 random(4117);
    const auto pick = [&](const std::vector<object *> &from) { return from[random() % from.size()]; };
    const auto walked = [&](object *box) {
        std::vector<object *> out;
        for (auto it = p->lines->rbegin(); it != p->lines->rend(); ++it)
            if (jpatchline_get_box1(*it) == box || jpatchline_get_box2(*it) == box) out.push_back(*it);
        return out;
    };
    const auto check = [&](int step) {
        for (object *box : many) ASSERT_EQ(jpatcher_cords_at_box(p, box), walked(box)) << "step " << step;
    };
    std::vector<object *> open_cords;  // begun at their inlet end
    bool woke = false, slept_after = false;
    for (int step = 0; step < 3000; ++step) {
        const int what = static_cast<int>(random() % 100);
        const long cords = jpatcher_getlinecount(p);
        // Phases: grow to a few hundred cords, fall to a handful, grow again.
        const bool thinning = (step / 1000) % 2 == 1;
        if (!thinning && what < 60) {
            jpatcher_doconnectobj(p, pick(many), 0, pick(many), 0);
        } else if (!thinning && what < 70) {
            if (object *c = patcher_test::cord_begun_at_inlet(p, pick(many))) open_cords.push_back(c);
        } else if (what < 80 && !open_cords.empty()) {
            object *c = open_cords.back();
            open_cords.pop_back();
            // Given its outlet end at its own inlet's box now and then.
            object *from = random() % 4 == 0 ? jpatchline_get_box2(c) : pick(many);
            // A cord that cannot plug in stays listed with both its ends.
            jpatchline_completeconnection(c, from, 0);
        } else if (what < (thinning ? 95 : 90) && cords > 0) {
            object *c = jpatcher_getnthline(p, static_cast<long>(random() % static_cast<unsigned long>(cords)));
            open_cords.erase(std::remove(open_cords.begin(), open_cords.end(), c), open_cords.end());
            object_free(c);
        } else if (what >= 97 && many.size() > 20) {
            object *box = pick(many);
            for (object *c : walked(box))
                open_cords.erase(std::remove(open_cords.begin(), open_cords.end(), c), open_cords.end());
            object_free(box);
            many.erase(std::find(many.begin(), many.end(), box));
        }
        if (p->cordsat->awake()) woke = true;
        if (woke && !p->cordsat->awake()) slept_after = true;
        if (step % 50 == 0) check(step);
    }
    check(3000);
    EXPECT_TRUE(woke && slept_after) << "the index was made, let go and made again";
}

// A document's patcher finds its boxes by id and its cords by their ends after the
// load as while it ran, whether the first look-up comes before any edit or after boxes
// and cords have gone and come: a new box takes an id of its own, a cord already there
// is not made twice, and a deleted box takes its cords along; saved and reopened, the
// patcher holds the same boxes and cords.
class LoadedDocumentLookups : public patcher_test::PatcherTest {};

TEST_F(LoadedDocumentLookups, BoxesAndCordsAreFoundAfterTheLoadWhateverComesFirst)
{
    constexpr int kBoxes = 40;
    std::string doc = R"({"patcher": {"boxes": [)";
    for (int i = 1; i <= kBoxes; ++i)
        doc += std::string(i > 1 ? "," : "") + R"({"box": {"ruvclass": "testbox", "inner": "tracker", "id": "obj-)" +
               std::to_string(i) + R"("}})";
    doc += R"(,{"box": {"ruvclass": "testbox", "inner": "tracker", "id": "named"}}], "lines": [)";
    // obj-1 to obj-2, obj-3 to obj-4...; and obj-1 to "named".
    for (int i = 1; i < kBoxes; i += 2)
        doc += R"({"patchline": {"source": ["obj-)" + std::to_string(i) + R"(", 0], "destination": ["obj-)" +
               std::to_string(i + 1) + R"(", 0]}},)";
    doc += R"({"patchline": {"source": ["obj-1", 0], "destination": ["named", 0]}}]}})";

    for (const bool edit_first : {false, true}) {
        SCOPED_TRACE(edit_first ? "edits before the first look-up" : "a look-up first");
        jpatcher *p = patcher_test::open_document(doc.c_str());
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(jpatcher_getlinecount(p), kBoxes / 2 + 1);
        std::vector<object *> by_place;  // the boxes in the document's order
        for (long i = 0; i <= kBoxes; ++i) by_place.push_back(jpatcher_getnthobject(p, kBoxes - i));
        const auto id = [](int n) { return gensym(("obj-" + std::to_string(n)).c_str()); };
        const auto box = [&](int n) { return by_place[static_cast<size_t>(n - 1)]; };
        const auto cord = [&](object *from, object *to) { return jpatcher_findpatchline(p, from, 0, to, 0); };
        if (!edit_first) EXPECT_EQ(jpatcher_getboxfromid(p, id(1)), box(1));

        // A new box and a new cord from box 2 come; box 3 goes with its cord.
        if (!edit_first) EXPECT_NE(cord(box(3), box(4)), nullptr);
        object *fresh = patcher_test::make_box(p, R"({"ruvclass": "testbox", "inner": "tracker"})");
        ASSERT_NE(fresh, nullptr);
        jpatcher_deleteobj(p, box(3));
        object *cord2fresh = jpatcher_doconnectobj(p, box(2), 0, fresh, 0);
        ASSERT_NE(cord2fresh, nullptr);

        for (int n = 1; n <= kBoxes; ++n)
            EXPECT_EQ(jpatcher_getboxfromid(p, id(n)), n == 3 ? nullptr : box(n)) << "obj-" << n;
        object *named = by_place.back();
        EXPECT_EQ(jpatcher_getboxfromid(p, gensym("named")), named);
        symbol *fresh_id = jbox_get_id(fresh);
        ASSERT_NE(fresh_id, nullptr);
        EXPECT_EQ(jpatcher_getboxfromid(p, fresh_id), fresh) << fresh_id->name;
        EXPECT_NE(jpatcher_newobjid(p), fresh_id);

        for (int n = 5; n < kBoxes; n += 2) {
            ASSERT_NE(cord(box(n), box(n + 1)), nullptr) << n;
            EXPECT_EQ(cord(box(n + 1), box(n)), nullptr) << n;
            EXPECT_EQ(jpatcher_doconnectobj(p, box(n), 0, box(n + 1), 0), nullptr) << "made once: " << n;
        }
        EXPECT_NE(cord(box(1), named), nullptr);
        EXPECT_EQ(cord(box(2), fresh), cord2fresh);
        EXPECT_EQ(cord(box(3), box(4)), nullptr);
        EXPECT_EQ(jpatcher_getlinecount(p), kBoxes / 2 + 1);

        // Saved and reopened: the same ids and cords.
        const std::string saved = patcher_test::document_text(p);
        object_free(p);
        jpatcher *q = patcher_test::open_document(saved.c_str());
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(jpatcher_getlinecount(q), kBoxes / 2 + 1);
        for (int n = 1; n <= kBoxes; ++n) {
            object *b = jpatcher_getboxfromid(q, id(n));
            EXPECT_EQ(b == nullptr, n == 3) << "obj-" << n;
            if (b && n % 2 && n + 1 <= kBoxes)
                EXPECT_NE(jpatcher_findpatchline(q, b, 0, jpatcher_getboxfromid(q, id(n + 1)), 0), nullptr) << n;
        }
        object *fresh_again = jpatcher_getboxfromid(q, fresh_id);
        ASSERT_NE(fresh_again, nullptr);
        EXPECT_NE(jpatcher_findpatchline(q, jpatcher_getboxfromid(q, id(2)), 0, fresh_again, 0), nullptr);
        object_free(q);
    }
}

// The table read alone, over records that stand for cords (it reads only a cord's
// box): it grows through many sizes and closes the holes of removed cords from what
// its slots hold, and a cord at an address that leaves no room for tags turns them
// off for the cords it holds already, which are all found as before.
TEST(CordsByBoxTable, EveryCordIsFoundThroughGrowthRemovalAndTagsDropped)
{
    constexpr size_t kCords = 5000;
    constexpr size_t kStride = (sizeof(jpatchline) + 15) / 16 * 16 + 16;
    struct Case {
        const char *name;
        size_t odd_from;  // the first cord that lies 8 bytes off the 16-byte grid
    };
    for (const Case c : {Case{"aligned", kCords}, Case{"odd from the start", 0}, Case{"odd midway", 3000}}) {
        SCOPED_TRACE(c.name);
        std::vector<char> block(kStride * kCords + 16);
        char *grid = block.data() + (16 - reinterpret_cast<uintptr_t>(block.data()) % 16) % 16;
        std::vector<char> boxes(kCords * 64);
        std::vector<object *> cords(kCords), from(kCords);
        for (size_t i = 0; i < kCords; ++i) {
            auto *cord = reinterpret_cast<jpatchline *>(grid + i * kStride + (i >= c.odd_from ? 8 : 0));
            from[i] = reinterpret_cast<object *>(boxes.data() + i * 64);
            cord->box1 = from[i];
            cords[i] = reinterpret_cast<object *>(cord);
        }
        CordsByBox table;
        std::vector<bool> listed(kCords, false);
        const auto check = [&](const char *when) {
            for (size_t i = 0; i < kCords; ++i)
                ASSERT_EQ(table.newest(from[i], [](object *) { return true; }), listed[i] ? cords[i] : nullptr)
                    << when << ": cord " << i;
        };
        std::vector<size_t> order(kCords);
        for (size_t i = 0; i < kCords; ++i) order[i] = i;
        for (size_t i : order) {
            ASSERT_TRUE(table.add(from[i], cords[i]));
            listed[i] = true;
            if (i % 1000 == 999) check("growing");
        }
        EXPECT_FALSE(table.add(from[1], cords[0])) << "a cord is listed only under its own box";
        // Most go, in a shuffled order, so that slots move back into the holes.
        std::mt19937 random(117);
        std::shuffle(order.begin(), order.end(), random);
        for (size_t k = 0; k < kCords; ++k) {
            if (k % 8 == 0) continue;
            ASSERT_TRUE(table.remove(from[order[k]], cords[order[k]]));
            listed[order[k]] = false;
            if (k % 1000 == 0) check("going");
        }
        check("an eighth left");
        EXPECT_FALSE(table.remove(from[order[1]], cords[order[1]])) << "a removed cord is there no more";
        for (size_t k = 1; k < kCords; k += 8) {
            ASSERT_TRUE(table.add(from[order[k]], cords[order[k]]));
            listed[order[k]] = true;
        }
        check("some back");
    }
}

// A box without cords is looked up by its hash alone: the probe reads no cord of the
// others, wherever the boxes lie. Boxes at the same place in successive blocks of the
// object pool lie a fixed stride apart; once some of them have cords, looking up the
// others must not find their tags in the table, as if all such boxes shared one (it
// then reads those cords, which in a large patcher are out of the cache). Every cord
// is made unreadable before the look-ups, in a child process: a cord read is a crash
// there. (The boxes are few: among thousands, a few tags match by chance.)
TEST(CordsByBoxTable, ALookUpOfABoxWithoutCordsReadsNoCordAtAnyStrideOfTheBoxes)
{
    constexpr size_t kBoxes = 64;
    constexpr size_t kRecord = (sizeof(jpatchline) + 15) / 16 * 16;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = (kBoxes / 2 * kRecord + page - 1) / page * page;
    struct Case {
        const char *name;
        uintptr_t stride;  // between boxes, in bytes
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case c : {Case{"the pool's blocks", 900736}, Case{"a megabyte", 1 << 20}, Case{"a page", 4096},
                         Case{"a box record", 432}, Case{"sixteen bytes", 16}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                void *mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (mem == MAP_FAILED) _exit(2);
                // Box addresses are only hashed and compared, never read.
                const auto box = [&](size_t i) { return reinterpret_cast<object *>(0x7f0000000000 + i * c.stride); };
                CordsByBox table;
                for (size_t i = 0; i < kBoxes; i += 2) {
                    auto *cord = reinterpret_cast<jpatchline *>(static_cast<char *>(mem) + i / 2 * kRecord);
                    cord->box1 = box(i);
                    if (!table.add(box(i), reinterpret_cast<object *>(cord))) _exit(3);
                }
                mprotect(mem, bytes, PROT_NONE);
                for (size_t i = 1; i < kBoxes; i += 2)
                    if (table.newest(box(i), [](object *) { return true; })) _exit(4);
                _exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
