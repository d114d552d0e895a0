// What the object table box's tests share: a target of test row objects (each with a
// "name" and a two-number "level"), a controller that records what it hears, and a
// patcher that makes boxes from attribute text.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace lens_test {

inline symbol *S(const char *s)
{
    return gensym(s);
}

// The caller must know the real signature: the cast drops the parameter types, so a function has
// to be cast back, or called with exactly its own arguments. The step through void (*)(void) keeps
// compilers from warning about a cast between unrelated function types.
template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The number itself travels in the pointer, which must never be dereferenced. Widening to intptr_t
// first keeps the conversion right where long is narrower than a pointer.
inline void *rowid(long n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

// Integers as they are, floats to three decimals, symbols as they are.
inline std::string text_of(long argc, const atom *argv)
{
    std::string out;
    char n[64];
    for (long i = 0; i < argc; ++i) {
        if (i) out += " ";
        const atom &a = argv[i];
        if (a.type == atomtype_sym) {
            out += a.value.v_sym->name;
        } else if (a.type == atomtype_long) {
            std::snprintf(n, sizeof n, "%lld", static_cast<long long>(a.value.v_long));
            out += n;
        } else if (a.type == atomtype_obj) {
            // An object prints as its address in decimal, the same form ptrtext gives, so the two
            // can be compared as strings.
            std::snprintf(n, sizeof n, "%lld",
                          static_cast<long long>(reinterpret_cast<intptr_t>(a.value.v_obj)));
            out += n;
        } else {
            // Every remaining atom type is read as a float; 0.25 becomes "0.250".
            std::snprintf(n, sizeof n, "%.3f", a.value.v_float);
            out += n;
        }
    }
    return out;
}

// The object header has to stay first, because object_alloc's result is cast straight to this
// struct. levelcount holds how many entries of level are in use.
struct TestRow {
    object ob;
    symbol *name;
    atom_long level[2];
    long levelcount;
};

// The vector is held by pointer because object_alloc runs no C++ constructor; Rows creates and
// deletes it.
struct TestList {
    object ob;
    std::vector<TestRow *> *rows;
};

inline long testlist_getsize(TestList *x)
{
    return static_cast<long>(x->rows->size());
}

// Indices count from zero. With three rows, 0 to 2 give a row, while -1 and 3 give null.
inline TestRow *testlist_getindex(TestList *x, long n)
{
    return n >= 0 && n < testlist_getsize(x) ? (*x->rows)[static_cast<size_t>(n)] : nullptr;
}

// One log serves the whole process, so the fixture clears it around each test to keep lines from
// leaking into the next.
inline std::vector<std::string> &controller_heard()
{
    static std::vector<std::string> lines;
    return lines;
}

struct Controller {
    object ob;
};

inline std::string ptrtext(void *p)
{
    return std::to_string(reinterpret_cast<intptr_t>(p));
}

// Adds one line of the form "selected box column index", with the box as a decimal address and the
// index unpacked from its pointer.
inline void controller_selected(Controller *, object *box, symbol *column, void *index)
{
    controller_heard().push_back("selected " + ptrtext(box) + " " + column->name + " " +
                                 std::to_string(reinterpret_cast<intptr_t>(index)));
}

inline void controller_unselected(Controller *)
{
    controller_heard().push_back("unselected");
}

inline void controller_doubleclick(Controller *, object *box, symbol *column, void *index)
{
    controller_heard().push_back("doubleclick " + ptrtext(box) + " " + column->name + " " +
                                 std::to_string(reinterpret_cast<intptr_t>(index)));
}

inline void register_helpers()
{
    // The static's initializer runs once per process, so every test's SetUp can call this without
    // registering the classes twice.
    static bool done = [] {
        ruvclass *r = class_new("lenstest_row", nullptr, nullptr, sizeof(TestRow), nullptr, 0);
        class_addattr(r, attr_offset_new("name", S("symbol"), 0, nullptr, nullptr, offsetof(TestRow, name)));
        // The attribute takes its current length from levelcount and its data from level, with
        // room for two values.
        class_addattr(r, attr_offset_array_new("level", S("long"), 2, 0, nullptr, nullptr,
                                               offsetof(TestRow, levelcount), offsetof(TestRow, level)));
        class_register(S("nobox"), r);
        ruvclass *l = class_new("lenstest_list", nullptr, nullptr, sizeof(TestList), nullptr, 0);
        class_addmethod(l, as_method(testlist_getsize), "getsize", atomtype_cant, 0);
        class_addmethod(l, as_method(testlist_getindex), "getindex", atomtype_cant, 0);
        class_register(S("nobox"), l);
        ruvclass *c = class_new("lenstest_controller", nullptr, nullptr, sizeof(Controller), nullptr, 0);
        class_addmethod(c, as_method(controller_selected), "tablelens_selected", atomtype_cant, 0);
        class_addmethod(c, as_method(controller_unselected), "tablelens_unselected", atomtype_cant, 0);
        class_addmethod(c, as_method(controller_doubleclick), "tablelens_doubleclick", atomtype_cant, 0);
        class_register(S("nobox"), c);
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        // Zero means the folder was found; only then is bundles a usable path id for the load.
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) == 0)
            external_load("tablelens.rvq", bundles, nullptr);
        return true;
    }();
    (void)done;
}

// A target of n rows named "row one" ... with levels (10 r, 10 r + 1); freed with it.
class Rows {
public:
    explicit Rows(long n)
    {
        static const char *const names[] = {"row one", "row two", "row three", "row four", "row five"};
        list_ = static_cast<TestList *>(object_alloc(class_findbyname(S("nobox"), S("lenstest_list"))));
        list_->rows = new std::vector<TestRow *>;
        for (long r = 1; r <= n; ++r) {
            auto *row = static_cast<TestRow *>(object_alloc(class_findbyname(S("nobox"), S("lenstest_row"))));
            // The first five rows have spelled-out names and later ones use digits. Row 3 is "row
            // three" with levels 30 and 31 at index 2; row 6 is "row 6".
            row->name = r <= 5 ? S(names[r - 1]) : S(("row " + std::to_string(r)).c_str());
            row->level[0] = 10 * r;
            row->level[1] = 10 * r + 1;
            row->levelcount = 2;
            list_->rows->push_back(row);
        }
    }
    ~Rows()
    {
        // The rows and the vector are reached through list_, so the list object has to be freed
        // last.
        for (TestRow *r : *list_->rows) object_free(r);
        delete list_->rows;
        object_free(list_);
    }
    // A copy would free the same list and rows a second time.
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;
    long target() const { return static_cast<long>(reinterpret_cast<intptr_t>(list_)); }
    object *object_of() const { return &list_->ob; }

private:
    TestList *list_;
};

inline jdataview *view_of(object *box)
{
    return static_cast<jdataview *>(object_attr_getobj(box, S("dv")));
}

class LensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        jdataview_initclass();
        register_helpers();
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        // A failure here leaves SetUp early with controller_ still null, and TearDown runs all the
        // same, hence its null checks.
        ASSERT_NE(patcher_, nullptr);
        controller_ =
            static_cast<object *>(object_alloc(class_findbyname(S("nobox"), S("lenstest_controller"))));
        controller_heard().clear();
    }
    void TearDown() override
    {
        // The patcher goes while the controller still exists, and the log is cleared last so that
        // lines recorded during the teardown are dropped too.
        if (patcher_) object_free(patcher_);
        if (controller_) object_free(controller_);
        controller_heard().clear();
    }
    // A box of the patcher from attribute text after "@ruvclass tablelens"; its object.
    object *make(const char *format, ...)
    {
        char text[4096];
        va_list ap;
        va_start(ap, format);
        // The expanded text is cut at 4095 characters.
        std::vsnprintf(text, sizeof text, format, ap);
        va_end(ap);
        object *box = newobject_sprintf(patcher_, "@ruvclass tablelens @patching_rect 0 0 300 200 %s", text);
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void;
        // the next line handles the null.
        EXPECT_NE(box, nullptr) << text;
        return box ? jbox_get_object(box) : nullptr;
    }
    long controller() const { return static_cast<long>(reinterpret_cast<intptr_t>(controller_)); }
    static void call_selected(object *x, const char *what, const char *column, long row)
    {
        using Fn = void (*)(object *, symbol *, void *);
        // The method is called directly through its C signature, so what must name one taking a
        // symbol and a pointer-sized row number.
        reinterpret_cast<Fn>(zgetfn(x, S(what)))(x, S(column), rowid(row));
    }

    object *patcher_ = nullptr;
    object *controller_ = nullptr;
};

}  // namespace lens_test
