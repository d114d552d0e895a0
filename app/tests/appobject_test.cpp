// The application object as messages reach it: "definesubstitution" fills the object
// box's substitution table.
#include <gtest/gtest.h>

#include <string>

#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/newobj.h"
#include "ruv/symbol.h"

namespace {

TEST(ApplicationObject, DefineSubstitutionStoresTheRestAsText)
{
    object *app = (object *)gensym("ruv")->thing;
    ASSERT_NE(app, nullptr);
    atom args[3];
    atom_setsym(args, gensym("appobject_test_word"));
    atom_setsym(args + 1, gensym("+"));
    atom_setlong(args + 2, 12);
    typedmess(app, gensym("definesubstitution"), 3, args);
    const char *text = substitute_lookup(gensym("appobject_test_word"), "appobject_test_word");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "+ 12");

    // Too few atoms, or a first atom that is no word: nothing is stored.
    atom_setlong(args, 3);
    typedmess(app, gensym("definesubstitution"), 3, args);
    atom_setsym(args, gensym("appobject_test_alone"));
    typedmess(app, gensym("definesubstitution"), 1, args);
    const char *alone = substitute_lookup(gensym("appobject_test_alone"), "appobject_test_alone");
    EXPECT_EQ(std::string(alone ? alone : ""), "appobject_test_alone") << "a word without a substitution keeps its text";
}

}  // namespace
