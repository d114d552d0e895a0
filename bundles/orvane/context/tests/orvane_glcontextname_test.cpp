// Context names and their render symbols: names up to the longest that fits the render
// symbol's room, and longer ones refused on the console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/symbol.h"
#include "tzl_glcontextname.h"

// Each case opens its own console capture, so a message about one refused name can't be counted
// against the next.
TEST(GlContextName, TheRenderSymbolOfANameAndTheLongestNameThatFits)
{
    struct Case {
        std::string name;
        bool refused;
    };
    // The cases straddle the limit: 243 characters after the eleven of "tzl_r3nd3r_" make a symbol
    // of 254 and still pass, while 244 are refused.
    const std::vector<Case> cases = {
        {"a", false},
        {"my context", false},
        {std::string(242, 'n'), false},
        {std::string(243, 'n'), false},
        {std::string(244, 'n'), true},
        {std::string(5000, 'n'), true},
    };
    for (const Case &c : cases) {
        ConsoleCapture console;
        symbol *render = tzl_gl_scenegraph_getscenegraph_sym(gensym(c.name.c_str()));
        const std::vector<std::string> errors = console.texts(1);
        if (c.refused) {
            EXPECT_EQ(render, nullptr) << c.name.size();
            // This stops the test on a wrong count, because errors[0] is read next and must exist.
            ASSERT_EQ(errors.size(), 1u) << c.name.size();
            EXPECT_EQ(errors[0], "tzl.gl.context: context name of " + std::to_string(c.name.size()) +
                                     " characters is longer than 243: " + std::string(32, 'n') + "...");
        } else {
            EXPECT_EQ(render, gensym(("tzl_r3nd3r_" + c.name).c_str())) << c.name.size();
            EXPECT_TRUE(errors.empty()) << c.name.size();
        }
    }
    ConsoleCapture console;
    // An empty or null name also yields no symbol but, unlike one that is too long, prints
    // nothing.
    EXPECT_EQ(tzl_gl_scenegraph_getscenegraph_sym(gensym("")), nullptr);
    EXPECT_EQ(tzl_gl_scenegraph_getscenegraph_sym(nullptr), nullptr);
    EXPECT_TRUE(console.texts().empty());
}
