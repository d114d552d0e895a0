// The Parameter Banks window under the launcher's private X server, for a hub inside
// the host application: one row per bank with its name ("Bank n" when unnamed) and
// members, grey placeholders, member menus of the indexed parameters, edits verified
// by the hub, "addbank" and "removebank" by the selection, and rows that stay
// readable while the hub rewrites its list.
#include <string>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "gui_display.h"
#include "parameter_host_doubles.h"
#include "ruv/windowitem.h"

namespace paramtest {

namespace {

// Builds one bank in the form the hub restores: its index, its name and a list of member names,
// where "-" keeps a slot empty. The caller owns the result until it is appended to another
// dictionary.
dictionary *saved_bank(long index, const char *name, std::vector<const char *> slots)
{
    dictionary *b = dictionary_new();
    dictionary_appendlong(b, S("index"), index);
    dictionary_appendsym(b, S("name"), S(name));
    std::vector<atom> av(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) atom_setsym(&av[i], S(slots[i]));
    dictionary_appendatoms(b, S("parameters"), static_cast<long>(av.size()), av.data());
    return b;
}

// Fixture with three float parameters and a hub restored to three banks. SetUp opens the window
// and digs out its table; the tests then read cells through dv_ and run the loop whenever deferred
// work of the hub must reach the rows.
class GuiParameterBanksWindow : public HostedPatcher {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp early, but TearDown still runs; set_up_ tells it that there is
        // nothing to take down.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        HostedPatcher::SetUp();
        set_up_ = true;
        jdataview_initclass();
        paramwindows_initclass();
        // Created out of alphabetical order on purpose for the checks: the menu test expects
        // cutoff, drive, reso.
        for (const char *name : {"cutoff", "reso", "drive"}) {
            object *b = box("@parameter_enable 1");
            ASSERT_NE(b, nullptr);
            make_number(b, PARAM_TYPE_FLOAT);
            rename(b, name);
        }
        gather_and_swap();
        // Bank 1 is a placeholder between 0 and 2; bank 2 has no name.
        dictionary *d = dictionary_new();
        dictionary_appenddictionary(d, S("0"), reinterpret_cast<object *>(saved_bank(0, "main", {"cutoff"})));
        dictionary_appenddictionary(d, S("2"), reinterpret_cast<object *>(saved_bank(2, "", {"-", "reso"})));
        atom a;
        atom_setobj(&a, d);
        ASSERT_EQ(param_banks_state_set(hub(), nullptr, 1, &a), 0);
        object_free(d);
        // Gives deferred work from the restore time to finish before the window is opened.
        ruvtest::run_loop(20);
        param_banks_showbankswindow(hub());
        window_ = find_window();
        ASSERT_NE(window_, nullptr);
        object *box = nullptr;
        object_method(window_, S("getviewer"), &box);
        ASSERT_NE(box, nullptr);
        dv_ = static_cast<jdataview *>(object_attr_getobj(box, S("dv")));
        ASSERT_NE(dv_, nullptr);
    }
    void TearDown() override
    {
        if (!set_up_) return;
        HostedPatcher::TearDown();
        ruvtest::run_loop(20);
    }
    static object *find_window()
    {
        object *found = nullptr;
        windowlist_traverse(
            [](void *view, void *arg, void *) -> long {
                // The window object is the owner of its view, so it is recognized by the owner's
                // class name.
                auto *owner = static_cast<object *>(object_attr_getobj(view, S("owner")));
                if (!owner || object_classname(owner) != S("param_banks_window")) return 0;
                *static_cast<object **>(arg) = owner;
                return 1;
            },
            &found);
        return found;
    }
    // Collects the row pointers in the table's order. A reload replaces the rows, so tests must
    // call this again after running the loop instead of keeping old pointers.
    std::vector<void *> rows()
    {
        std::vector<void *> out;
        void **all = jdataview_getallrows(dv_);
        const long n = jdataview_getnumrows(dv_);
        for (long i = 0; all && i < n; ++i) out.push_back(all[i]);
        // Only the array is freed here; the rows still belong to the view.
        if (all) sysmem_freeptr(all);
        return out;
    }
    // Each row as "name: member member member" (the first three members).
    std::vector<std::string> table()
    {
        std::vector<std::string> out;
        for (void *row : rows()) {
            std::string line = text("bankname", row) + ":";
            for (const char *col : {"param1", "param2", "param3"}) line += " " + text(col, row);
            out.push_back(line);
        }
        return out;
    }
    std::string text(const char *col, void *row)
    {
        // A cell for which the view writes nothing shows up as "?" in the comparison.
        char buf[256] = "?";
        jdataview_getcelltext(dv_, S(col), row, buf, sizeof buf);
        return buf;
    }
    double red(void *row)
    {
        // Red alone tells the two states apart: 1.0 for white and 0.5 for grey.
        jrgba c{0, 0, 0, 0};
        jdataview_getcelltextcolor(dv_, S("bankname"), row, &c);
        return c.red;
    }
    void set(const char *col, void *row, const char *value)
    {
        atom a;
        atom_setsym(&a, S(value));
        // Only starts the edit; the table shows the result once the loop has run.
        jdataview_setcellvalue(dv_, S(col), row, 1, &a);
    }
    void command(const char *name)
    {
        atom result{};
        object_handlecommand(window_, S(name), 0, nullptr, &result);
        // Runs the loop so that the reload is complete when the command returns.
        ruvtest::run_loop(30);
    }

    bool set_up_ = false;
    object *window_ = nullptr;
    jdataview *dv_ = nullptr;
};

}  // namespace

TEST_F(GuiParameterBanksWindow, ShowsEveryBankWithNamesPlaceholdersAndMenus)
{
    object *view = static_cast<object *>(object_method(window_, S("getpatcherview")));
    ASSERT_NE(view, nullptr);
    symbol *name = object_attr_getsym(reinterpret_cast<object *>(patcher_), S("name"));
    EXPECT_EQ(std::string(object_attr_getsym(patcherview_get_patcher(view), S("title"))->name),
              std::string("Parameter Banks in ") + (name && name->name[0] ? name->name : "[unknown]"));
    // Labels count from 1 while indices count from 0: the gap at index 1 shows as "Bank 2" and the
    // unnamed bank at index 2 as "Bank 3".
    EXPECT_EQ(table(), (std::vector<std::string>{"main: cutoff - -", "Bank 2: - - -", "Bank 3: - reso -"}));
    const std::vector<void *> r = rows();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(red(r[0]), 1.0) << "a set bank is white";
    EXPECT_EQ(red(r[1]), 0.5) << "a placeholder is grey";
    // There is no column for a ninth member here, and the view answers with a marker text.
    EXPECT_EQ(text("param9", r[0]), "INVALID");

    atom items[16];
    // n goes in as the capacity of items and comes back as the number of entries filled.
    long n = 16, current = 0;
    char *enabled = nullptr;
    jdataview_getcellmenu(dv_, S("param4"), r[0], &n, items, &enabled, &current);
    if (enabled) sysmem_freeptr(enabled);
    std::vector<std::string> names;
    for (long i = 0; i < n; ++i) names.push_back(atom_getsym(items + i)->name);
    // The indexed parameters in the hub's order.
    EXPECT_EQ(names, (std::vector<std::string>{"--", "cutoff", "drive", "reso"}));
}

TEST_F(GuiParameterBanksWindow, EditsAreVerifiedByTheHubAndReloaded)
{
    std::vector<void *> r = rows();
    ASSERT_EQ(r.size(), 3u);
    set("param1", r[1], "drive");
    // Until the hub's deferred reload the old rows are still the window's own.
    EXPECT_EQ(text("param1", r[1]), "-");
    ruvtest::run_loop(30);
    EXPECT_EQ(table()[1], "Bank 2: drive - -");
    EXPECT_EQ(red(rows()[1]), 1.0) << "a chosen member makes the placeholder a set bank";

    set("param1", rows()[0], "--");
    set("bankname", rows()[2], "");
    set("param2", rows()[2], "nosuch");
    // The three edits show three rules: "--" empties a slot, an empty name keeps the numbered
    // label, and the unknown "nosuch" leaves "-" where "reso" had been.
    ruvtest::run_loop(30);
    EXPECT_EQ(table(), (std::vector<std::string>{"main: - - -", "Bank 2: drive - -", "Bank 3: - - -"}));
    // "Bank 3" is only a label of the window; the hub's own name stays empty.
    EXPECT_EQ(std::string(param_banks_getbankname(hub(), 2)->name), "");
}

TEST_F(GuiParameterBanksWindow, AddAndRemoveFollowTheSelection)
{
    command("addbank");
    // With nothing selected the new bank goes to the front. The other banks move up by one, so the
    // unnamed ones are relabelled, from "Bank 3" to "Bank 4" for the one with reso.
    EXPECT_EQ(table(), (std::vector<std::string>{"Bank 1: - - -", "main: cutoff - -", "Bank 3: - - -",
                                                 "Bank 4: - reso -"}));
    jdataview_selectrow(dv_, rows()[1], 1);
    command("addbank");
    // The new bank goes in before the selected one, so main moves from index 1 to 2 and the count
    // from 4 to 5.
    EXPECT_EQ(param_banks_getbankcount(hub()), 5);
    EXPECT_EQ(std::string(param_banks_getbankname(hub(), 2)->name), "main");

    jdataview_selectrow(dv_, rows()[3], 1);
    // The 0 adds this row to the selection, where the 1 above starts a new one; both rows are then
    // removed together.
    jdataview_selectrow(dv_, rows()[4], 0);
    // The rows are copies: a removal that rewrites the hub's list leaves them readable.
    const std::vector<void *> before = rows();
    atom result{};
    // Sent directly instead of through command(), which would run the loop and replace the rows
    // before they could be checked.
    object_handlecommand(window_, S("removebank"), 0, nullptr, &result);
    EXPECT_EQ(text("bankname", before[2]), "main");
    // This row's bank was among those removed, yet its text can still be read until the reload.
    EXPECT_EQ(text("param2", before[4]), "reso");
    ruvtest::run_loop(30);
    // Five banks less the two selected leave three, with main last.
    EXPECT_EQ(table(), (std::vector<std::string>{"Bank 1: - - -", "Bank 2: - - -", "main: cutoff - -"}));
    EXPECT_EQ(param_banks_getbankcount(hub()), 3);
}

}  // namespace paramtest
