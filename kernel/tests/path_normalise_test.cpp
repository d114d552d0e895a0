// Tests of the normal form the path layer keeps folders in: "." and repeated
// separators drop out, ".." takes back the name before it and never climbs above the
// root, and no separator trails but the root's own. The library's lexical normal form
// (with its trailing separator dropped) is the reference: every text of a small
// alphabet up to a length gives the same answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kernel/paths/path_normal.h"

namespace {

std::string reference(const std::string &path)
{
    std::string s = std::filesystem::path(path).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

TEST(PathNormalise, KnownForms)
{
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"", ""},
        {"/", "/"},
        {"//", "/"},
        {"///a//b///", "/a/b"},
        {".", "."},
        {"./", "."},
        {"./a/./b/.", "a/b"},
        {"a/..", "."},
        {"a/../..", ".."},
        {"../a/../../b/", "../../b"},
        {"/..", "/"},
        {"/../../a", "/a"},
        {"/a/b/../../..", "/"},
        {"/a/b/../c", "/a/c"},
        {"a/.../b", "a/.../b"},
        {"..a/b..", "..a/b.."},
        {"/opt/ruv/bin/../lib/libruv.so", "/opt/ruv/lib/libruv.so"},
        {"/home/u/Documents/Ruv/", "/home/u/Documents/Ruv"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ruv::paths::normal_form(c.in), c.out) << "\"" << c.in << "\"";
        EXPECT_EQ(reference(c.in), c.out) << "\"" << c.in << "\"";
    }
}

// Every text of "a", "b", "." and "/" up to seven characters: names, dot names that are
// no "." or "..", separators in runs, at either end and between them.
TEST(PathNormalise, AgreesWithTheLexicalNormalFormOnEveryShortText)
{
    const char alphabet[] = {'a', 'b', '.', '/'};
    long differing = 0;
    std::string text;
    for (int length = 0; length <= 7; length++) {
        long count = 1;
        for (int i = 0; i < length; i++) count *= 4;
        for (long code = 0; code < count; code++) {
            text.clear();
            for (long rest = code, i = 0; i < length; i++, rest /= 4) text.push_back(alphabet[rest % 4]);
            const std::string expected = reference(text);
            const std::string got = ruv::paths::normal_form(text);
            if (got != expected && differing++ < 10)
                ADD_FAILURE() << "\"" << text << "\": \"" << got << "\", expected \"" << expected << "\"";
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
