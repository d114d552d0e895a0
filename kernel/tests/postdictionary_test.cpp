// Posting a dictionary: one console row of kind 0 with the dictionary flags, holding
// its indented text without trailing line ends.
#include <gtest/gtest.h>

#include "console_capture.h"
#include "editor/console/console.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_json.h"

TEST(PostDictionary, OneRowWithTheIndentedTextAndTheDictionaryFlags)
{
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("size"), 10);
    dictionary_appendsym(d, gensym("name"), gensym("osc"));

    char *text = nullptr;
    ASSERT_EQ(dictionary_stringify(d, &text), 0);
    ASSERT_NE(text, nullptr);
    // Any line end of the writer's text becomes one newline; trailing ones go.
    const std::string raw = ruvtest::json_text(d);
    std::string expected;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\r') {
            expected += raw[i];
            continue;
        }
        expected += '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    }
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    EXPECT_EQ(text, expected);
    EXPECT_NE(std::string(text).find("\"size\" : 10"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find('\n'), std::string::npos) << "one key per line";
    EXPECT_EQ(std::string(text).find('\r'), std::string::npos);
    EXPECT_NE(std::string(text).back(), '\n');

    ConsoleCapture cap;
    object_postdictionary(nullptr, d);
    auto rows = cap.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].kind, 0);
    EXPECT_EQ(rows[0].flags, POST_FLAGS_DICTIONARY);
    EXPECT_EQ(rows[0].text, text);
    sysmem_freeptr(text);
    object_free(d);
}

TEST(PostDictionary, NullDictionaryPostsNothing)
{
    ConsoleCapture cap;
    object_postdictionary(nullptr, nullptr);
    EXPECT_TRUE(cap.rows().empty());
    char *text = reinterpret_cast<char *>(1);
    EXPECT_NE(dictionary_stringify(nullptr, &text), 0);
    EXPECT_EQ(text, nullptr);
}
