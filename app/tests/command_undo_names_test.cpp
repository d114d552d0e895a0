// The undo steps of the editing commands named by the interface: with the shipped
// interface file read at start-up, each edit a command makes is undone under the text
// the menus show for that command, and the alignment edits under their menu's text
// followed by the command's.
#include <gtest/gtest.h>

#include <string>

#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"

namespace {

// Runs editing commands on a patcher with three boxes and one connection, then compares the name
// of the top undo step with the text expected for the command. For single commands that text is
// looked up through label(), so it follows the interface file SetUp reads; the alignment names are
// written out. Most edits go through send(), which moves the test's clock on before each message
// so that each edit makes a step of its own.
symbol *S(const char *s)
{
    return gensym(s);
}

// Edits a second apart never continue one another.
double g_now = 0;
// Stands in for the controller's clock, so time moves only when a test adds to g_now, however fast
// the edits run.
double test_clock()
{
    return g_now;
}

// Gives an empty string both for an unknown command and for one without a label. top() is also
// empty when there is no name, so the two could agree by accident; the loop over the cases
// therefore rejects an empty label first.
std::string label(const char *command)
{
    t_jcommand *c = jcommand_lookup(S(command));
    symbol *l = c ? jcommand_getlabel(c) : nullptr;
    return l ? l->name : "";
}

class CommandUndoNames : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ruvtest::read_shipped_interface());
        jpatcher_api_init();
        internals_initclass();
        jpatchercontroller_setclock(test_clock);
        g_now = 10000;
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        // No two boxes share a left or top edge, so an alignment finds edges to bring together.
        const char *boxes[] = {"@ruvclass newobj @text \"t b\" @varname A @patching_rect 10 20 40 22",
                               "@ruvclass newobj @text \"t b\" @varname B @patching_rect 130 90 40 22",
                               "@ruvclass newobj @text \"t b\" @varname C @patching_rect 250 160 40 22"};
        // The description is passed as an argument rather than as the format, so a percent sign in
        // it would not be interpreted.
        for (const char *b : boxes) ASSERT_NE(newobject_sprintf(patcher_, "%s", b), nullptr) << b;
        auto *p = reinterpret_cast<jpatcher *>(patcher_);
        // The connection between A and B gives the connection alignment in the first test
        // something to work on.
        jpatcher_doconnectobj(p, jpatcher_getboxfromvarname(p, S("A")), 0,
                              jpatcher_getboxfromvarname(p, S("B")), 0);
        controller_ = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher_));
        ASSERT_NE(controller_, nullptr);
    }
    void TearDown() override
    {
        // The controller was obtained from the patcher and is not freed separately. The test clock
        // is withdrawn only after the patcher is gone.
        if (patcher_) object_free(patcher_);
        jpatchercontroller_setclock(nullptr);
    }
    // Sends an edit message to the controller, its atoms parsed from text.
    void send(const char *message, const char *text)
    {
        g_now += 1000;
        long n = 0;
        atom *av = nullptr;
        // Allocates the atom array, which is freed after the message. "patching_rect A B", for
        // example, becomes three atoms.
        atom_setparse(&n, &av, text);
        typedmess(controller_, S(message), n, av);
        if (av) sysmem_freeptr(av);
    }
    std::string top() const
    {
        const char *name = jpatchercontroller_topundoname(controller_);
        return name ? name : "";
    }

    object *patcher_ = nullptr;
    jpatchercontroller *controller_ = nullptr;
};

TEST_F(CommandUndoNames, EachEditIsNamedByItsCommandsLabel)
{
    // The message and the command whose label names the step can differ: "bringtofront" is looked
    // up as "bfront", and "sendtoback" as "back".
    struct Case {
        const char *message;
        const char *args;
        const char *command;
    };
    // In this order on one patcher: each edit finds what the one before it left.
    const Case cases[] = {
        {"fixwidth", "patching_rect A B", "fixwidth"},
        {"bringtofront", "A", "bfront"},
        {"sendtoback", "A", "back"},
        {"bringforward", "A", "forward"},
        {"sendbackward", "A", "backward"},
        {"includebg", "B", "includebg"},
        {"excludebg", "B", "excludebg"},
        {"hide", "A B", "hide"},
        {"show", "A B", "show"},
        {"ignoreclick", "C", "ignoreclick"},
        {"respondtoclick", "C", "respondtoclick"},
        {"copy", "A", "copy"},
        {"pastereplace", "C", "pastereplace"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.message) + " " + c.args);
        const std::string expected = label(c.command);
        ASSERT_FALSE(expected.empty()) << "the interface defines " << c.command;
        EXPECT_NE(expected, c.command) << "a text of its own, not the bare name";
        // Taken before the edit, because the name alone cannot tell a new step from an older one
        // that carries the same text.
        const long serial = jpatchercontroller_topserialnumber(controller_);
        send(c.message, c.args);
        // Copying is not expected to make an undo step, so only its label is checked. It still has
        // to run, because "pastereplace" uses what it copied.
        if (std::string(c.message) == "copy") continue;
        ASSERT_NE(jpatchercontroller_topserialnumber(controller_), serial) << "the edit made a step";
        EXPECT_EQ(top(), expected);
    }

    // The direct edits.
    atom boxes[2];
    auto *p = reinterpret_cast<jpatcher *>(patcher_);
    atom_setobj(boxes, jpatcher_getboxfromvarname(p, S("A")));
    atom_setobj(boxes + 1, jpatcher_getboxfromvarname(p, S("B")));
    // These edits are called as functions and bypass send(), so the clock has to be moved on by
    // hand before each one.
    g_now += 1000;
    jpatchercontroller_alignconnections_imp(controller_, 2, boxes);
    EXPECT_EQ(top(), label("lineupconnections"));
    g_now += 1000;
    jpatchercontroller_setdefaults(controller_, 2, boxes, 0);
    EXPECT_EQ(top(), label("setdefaults"));
}

TEST_F(CommandUndoNames, AlignmentsAreNamedByTheirMenuAndCommand)
{
    send("alignboxes_specific", "patching_rect align_right A B C");
    // The name joins two texts and label() supplies only the command's, so the whole is written
    // out here.
    EXPECT_EQ(top(), "Align Right");
    send("distribute", "patching_rect distribute_vertically A B C");
    EXPECT_EQ(top(), "Distribute Vertically");
}

}  // namespace
