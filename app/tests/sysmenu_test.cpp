// System menus through the menu layer: the text rules of appended items, item flags
// and queries past the ends, and the toolkit menu a pop-up shows.
#include "ruv/sysmenu.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/jm_menubar.h"
#include "console_capture.h"
#include "gui_display.h"
#include "x_input.h"

namespace {

// The buffer starts with a marker, so a query that writes nothing is told apart from one that
// writes an empty text.
std::string text_of(t_jm *menu, long item)
{
    char buffer[JM_TEXT_MAX] = "(untouched)";
    sysmenu_gettext(menu, item, buffer);
    return buffer;
}

// Owns one menu and disposes of it at the end of the scope, also when an assertion leaves the test
// early. Copying is deleted because two owners would dispose of the same menu.
class Menu {
public:
    Menu() : x(sysmenu_new(7, "Things")) {}
    ~Menu() { sysmenu_dispose(x); }
    Menu(const Menu &) = delete;
    Menu &operator=(const Menu &) = delete;
    t_jm *x;
};

TEST(SystemMenu, AppendedTextsAreShownLiterallyUnlessTheyEndInAShortcut)
{
    struct Case {
        const char *given;
        const char *stored;
    };
    // Pairs of given and stored text. The rule that changes most is the minus rule: "-b" gets a
    // space in front, while "-/x" and the single "-" stay as they are.
    const Case cases[] = {
        {"Open/O", "Open/O"},  // a shortcut form, kept
        {"-/x", "-/x"},        // the same form wins over the minus rule
        {"1/2", "1/2"},        // starts with a digit: literal, and nothing to change
        {"-b", " -b"},         // would read as a separator
        {"-", "-"},            // one character: left alone
        {"", " "},             // never empty
        {"Plain", "Plain"},
    };
    // Items are numbered from 1 in the order they are appended, so the case at index i is item i +
    // 1.
    Menu m;
    for (const Case &c : cases) sysmenu_appenditem(m.x, c.given);
    ASSERT_EQ(sysmenu_itemcount(m.x), static_cast<long>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(text_of(m.x, static_cast<long>(i) + 1), cases[i].stored) << '"' << cases[i].given << '"';

    // Raw items and set texts are stored unchanged; the caller's text is not touched.
    char given[] = "-raw";
    // This becomes item 8, after the seven cases. Its leading minus stays, where
    // sysmenu_appenditem would have put a space before it.
    sysmenu_appendrawitem(m.x, given);
    EXPECT_EQ(text_of(m.x, sysmenu_itemcount(m.x)), "-raw");
    sysmenu_settext(m.x, 1, "-set");
    EXPECT_EQ(text_of(m.x, 1), "-set");
    // Unlike sysmenu_settext, this applies the rule for appended texts, so "-raw" is stored as "
    // -raw" while the caller's buffer keeps its four characters.
    sysmenu_processitemtext(m.x, 1, given);
    EXPECT_EQ(text_of(m.x, 1), " -raw");
    EXPECT_EQ(std::string(given), "-raw");

    char title[JM_TEXT_MAX] = "";
    sysmenu_gettitle(m.x, title);
    EXPECT_EQ(std::string(title), "Things");
    EXPECT_EQ(sysmenu_getid(m.x), 0) << "the id given to sysmenu_new is not kept";
}

TEST(SystemMenu, FlagsAndQueriesOutsideTheItemsChangeNothing)
{
    Menu m;
    sysmenu_appenditem(m.x, "a");
    sysmenu_appenditem(m.x, "b");
    sysmenu_checkitem(m.x, 2, 1);
    // 9 is neither of the two answers, so the checks show that the query really writes its result,
    // 0 for an item that does not exist.
    long checked = 9;
    EXPECT_EQ(sysmenu_getcheck(m.x, 2, &checked), 1);
    EXPECT_EQ(checked, 1);
    // With two items, these are the number just below the first, the one just past the last, and a
    // negative one.
    for (long item : {0L, 3L, -1L}) {
        checked = 9;
        EXPECT_EQ(sysmenu_getcheck(m.x, item, &checked), 0) << item;
        EXPECT_EQ(checked, 0) << item;
        sysmenu_checkitem(m.x, item, 1);
        sysmenu_settext(m.x, item, "x");
        sysmenu_deleteitem(m.x, item);
        EXPECT_EQ(text_of(m.x, item), "(untouched)") << item;
    }
    EXPECT_EQ(sysmenu_itemcount(m.x), 2);
    // Deleting an item moves the later ones down by one, so "b" changes from item 2 to item 1.
    sysmenu_deleteitem(m.x, 1);
    EXPECT_EQ(text_of(m.x, 1), "b");
    sysmenu_deleteallitems(m.x);
    EXPECT_EQ(sysmenu_itemcount(m.x), 0);

    // Only the address matters: the menu hands back the same pointer it was given.
    int owner = 0;
    sysmenu_setreference(m.x, 0, &owner);
    EXPECT_EQ(sysmenu_getreference(m.x), &owner);
    EXPECT_EQ(sysmenu_gethelp(), -1);
    EXPECT_EQ(sysmenu_menufromid(), 0);

    ConsoleCapture capture;
    sysmenu_setfont();
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"sysmenu_setfont: no longer supported"}));

    // Null menus are ignored.
    sysmenu_appenditem(nullptr, "a");
    EXPECT_EQ(sysmenu_itemcount(nullptr), 0);
    EXPECT_EQ(sysmenu_popup(nullptr, 0, 0, 0), 0);
}

// Builds one item of each kind, then reads back the toolkit menu as short strings such as "Off off
// ticked", so that text, order and states are compared in one step.
TEST(SystemMenu, TheToolkitMenuHasTheItemsSubmenusAndTheirStates)
{
    Menu m, sub;
    sysmenu_appenditem(m.x, "First");
    sysmenu_cmdid_set(m.x, 1, 42);
    sysmenu_appendseparator(m.x);
    sysmenu_appenditem(m.x, "Section");
    // Separators count as items: First is 1, the separator 2, Section 3, Off 4 and More 5.
    sysmenu_setheader(m.x, 3, 1);
    sysmenu_appenditem(m.x, "Off");
    sysmenu_setitem(m.x, 4, 0);
    sysmenu_checkitem(m.x, 4, 1);
    sysmenu_appenditem(m.x, "More");
    sysmenu_appenditem(sub.x, "Inner");
    sysmenu_assignsubmenu(m.x, 5, sub.x);
    // A menu inside itself ends.
    sysmenu_appenditem(sub.x, "Again");
    // The second item of the submenu opens the submenu itself. Without a limit, building the
    // toolkit menu would never end.
    sysmenu_assignsubmenu(sub.x, 2, sub.x);

    juce::PopupMenu built = jm_jucemenu(m.x);
    std::vector<std::string> seen;
    int depth = 0;
    for (juce::PopupMenu::MenuItemIterator it(built); it.next();) {
        const juce::PopupMenu::Item &i = it.getItem();
        std::string s = i.isSeparator       ? "---"
                        : i.isSectionHeader ? "[" + i.text.toStdString() + "]"
                                            : i.text.toStdString();
        if (i.itemID == 42) s += " #42";
        // Separators, headers and submenu items are left out, and so is the item with command 42.
        // That leaves "Off", which has no command and must get an id of 3000 or more.
        if (!i.isSeparator && !i.isSectionHeader && !i.subMenu && i.itemID != 42) {
            EXPECT_GE(i.itemID, 3000) << s;
        }
        if (!i.isEnabled) s += " off";
        if (i.isTicked) s += " ticked";
        if (i.subMenu) {
            s += " >";
            // Follows the nested menus down one level at a time and counts them. The pointers lead
            // into the built menu, which outlives the loop.
            const juce::PopupMenu *p = i.subMenu.get();
            while (p) {
                juce::PopupMenu::MenuItemIterator inner(*p);
                const juce::PopupMenu *next = nullptr;
                while (inner.next())
                    if (inner.getItem().subMenu) next = inner.getItem().subMenu.get();
                p = next;
                ++depth;
            }
        }
        seen.push_back(s);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"First #42", "---", "[Section]", "Off off ticked", "More >"}));
    // More than one level shows that the menu inside itself was followed at least once, and the
    // upper bound shows that it stopped.
    EXPECT_GT(depth, 1);
    EXPECT_LE(depth, 20) << "nesting is bounded";
}

TEST(SystemMenu, WithoutADisplayAPopupChoosesNothing)
{
    // The opposite condition to the pop-up test below, so a given environment runs one of the two
    // and skips the other.
    if (std::getenv("DISPLAY")) GTEST_SKIP() << "runs without a display";
    Menu m;
    sysmenu_appenditem(m.x, "a");
    EXPECT_EQ(sysmenu_popup(m.x, 10, 10, 1), 0);
    EXPECT_EQ(sysmenu_cmdid_popup(m.x, 10, 10, 1), 0);
}

TEST(GuiSystemMenu, APopupAnswersTheChosenItemsNumberOrCommandAndNothingWhenDismissed)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    Menu m;
    sysmenu_appenditem(m.x, "Header");
    sysmenu_setheader(m.x, 1, 1);
    sysmenu_appenditem(m.x, "a");
    sysmenu_appendseparator(m.x);
    sysmenu_appenditem(m.x, "b");
    sysmenu_cmdid_set(m.x, 4, 77);
    const int down = juce::KeyPress::downKey, enter = juce::KeyPress::returnKey;
    // The menu opens at the pointer, and a pointer resting on one of its items takes
    // over from the keys: wherever an earlier test left it, it goes to the display's
    // corner, where the menu opens beside it.
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    input.move(0, 0);
    ruvtest::run_loop(50);

    // The keys are arranged before the call because sysmenu_popup returns only once the menu is
    // closed. The header cannot be chosen and the separator is passed over, so the first down
    // reaches "a" and the second "b", item 4.
    ruvtest::press_in_menu({down, down, enter});
    EXPECT_EQ(sysmenu_popup(m.x, 0, 0, 0), 4) << "the item's number among all items, from 1";
    ruvtest::press_in_menu({down, down, enter});
    // The same keys pick the same item, but this call answers with its command, 77, in place of
    // its number.
    EXPECT_EQ(sysmenu_cmdid_popup(m.x, 0, 0, 0), 77);
    ruvtest::press_in_menu({down, enter});
    EXPECT_EQ(sysmenu_popup(m.x, 0, 0, 0), 2) << "the first item is told apart from no choice";
    // Escape closes the menu without a choice. As items count from 1, 0 cannot be mistaken for an
    // item.
    ruvtest::press_in_menu({juce::KeyPress::escapeKey});
    EXPECT_EQ(sysmenu_popup(m.x, 0, 0, 0), 0);
}

}  // namespace
