// The code tokenisers: the tokens of texts by the JavaScript and expression rules
// (numbers, operators, comments, strings, keywords by length, named constants and the
// function names registered through syntax_addtoken), the editor's choice of a
// tokeniser by syntax, and the colour schemes named after the interface colours.
#include "editor/tokenisers/codetokenisers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/texteditor/tokenisers.h"
#include "ruv/symbol.h"

namespace {

using Tokens = std::vector<std::pair<int, std::string>>;

// Every token of the text but the white space between them.
Tokens tokens_of(juce::CodeTokeniser &t, const std::string &text)
{
    // The iterator refers to the document and does not copy it, so the document has to live
    // through the whole loop.
    juce::CodeDocument doc;
    doc.replaceAllContent(juce::String::fromUTF8(text.c_str()));
    juce::CodeDocument::Iterator it(doc);
    Tokens out;
    // The bound ends the loop whatever a tokeniser does; a text of more than 10000 tokens would be
    // cut off here.
    for (int guard = 0; guard < 10000; ++guard) {
        // White space is skipped before the end is tested, so spaces at the end of the text do not
        // start one more token.
        it.skipWhitespace();
        if (it.isEOF()) break;
        const int start = it.getPosition();
        const int type = t.readNextToken(it);
        EXPECT_GT(it.getPosition(), start) << "a token always advances: " << text;
        // EXPECT_GT records the failure but does not stop, so the loop is left here; otherwise a
        // tokeniser that stands still would report the same failure up to 10000 times.
        if (it.getPosition() <= start) break;
        // The text runs from the token's first character to where the reading stopped. Trimming
        // its end lets a line comment that took the line break along still compare as "// c".
        out.emplace_back(type, doc.getTextBetween(juce::CodeDocument::Position(doc, start),
                                                  juce::CodeDocument::Position(doc, it.getPosition()))
                                   .trimEnd()
                                   .toStdString());
    }
    return out;
}

using JS = JSCodeTokeniser;
using EX = ExprCodeTokeniser;

}  // namespace

TEST(CodeTokenisers, TextsReadAsTheLanguagesTokens)
{
    JS js;
    // A number that is not well formed gives one character as an error, and reading goes on behind
    // it: "0x" is the error "0" and then the identifier "x". A minus belongs to a number that
    // follows directly, as in "-12.5e3f", but is an operator before a name. The suffix U is taken
    // with a hexadecimal number; UL spoils it.
    const struct {
        const char *text;
        // The pairs are type and text in reading order. Operators are cut by the rules and not by
        // the language: "!==" comes as "!=" and "=", and ">>>" as ">>" and ">", while ">>=" and
        // "&&=" stay whole. An unclosed comment or string reaches to the end of its text. Keywords
        // depend on case, so "If" is an identifier.
        Tokens expected;
    } cases[] = {
        {"-12.5e3f", {{JS::tokenType_float, "-12.5e3f"}}},
        {"-x", {{JS::tokenType_operator, "-"}, {JS::tokenType_identifier, "x"}}},
        {"0x1fU", {{JS::tokenType_integer, "0x1fU"}}},
        {"0x1fUL", {{JS::tokenType_error, "0"}, {JS::tokenType_identifier, "x1fUL"}}},
        {"0x", {{JS::tokenType_error, "0"}, {JS::tokenType_identifier, "x"}}},
        {"09", {{JS::tokenType_integer, "09"}}},
        {"017", {{JS::tokenType_integer, "017"}}},
        {"1.e5", {{JS::tokenType_float, "1.e5"}}},
        {"1e", {{JS::tokenType_error, "1"}, {JS::tokenType_identifier, "e"}}},
        {".5 .", {{JS::tokenType_float, ".5"}, {JS::tokenType_punctuation, "."}}},
        {"a >>= b",
         {{JS::tokenType_identifier, "a"}, {JS::tokenType_operator, ">>="}, {JS::tokenType_identifier, "b"}}},
        {"a !== b",
         {{JS::tokenType_identifier, "a"},
          {JS::tokenType_operator, "!="},
          {JS::tokenType_operator, "="},
          {JS::tokenType_identifier, "b"}}},
        {"&&= << >>> ++ -- -= ?~",
         {{JS::tokenType_operator, "&&="},
          {JS::tokenType_operator, "<<"},
          {JS::tokenType_operator, ">>"},
          {JS::tokenType_operator, ">"},
          {JS::tokenType_operator, "++"},
          {JS::tokenType_operator, "--"},
          {JS::tokenType_operator, "-="},
          {JS::tokenType_operator, "?"},
          {JS::tokenType_operator, "~"}}},
        {"/* x", {{JS::tokenType_comment, "/* x"}}},
        {"/* a */ b // c\nd",
         {{JS::tokenType_comment, "/* a */"},
          {JS::tokenType_identifier, "b"},
          {JS::tokenType_comment, "// c"},
          {JS::tokenType_identifier, "d"}}},
        {"/ /=", {{JS::tokenType_operator, "/"}, {JS::tokenType_operator, "/="}}},
        {"#", {{JS::tokenType_error, "#"}}},
        {"$`\\", {{JS::tokenType_error, "$"}, {JS::tokenType_error, "`"}, {JS::tokenType_error, "\\"}}},
        {"'a\\'b' \"open", {{JS::tokenType_string, "'a\\'b'"}, {JS::tokenType_string, "\"open"}}},
        {"f(a[1], {b: c});",
         {{JS::tokenType_identifier, "f"},
          {JS::tokenType_bracket, "("},
          {JS::tokenType_identifier, "a"},
          {JS::tokenType_bracket, "["},
          {JS::tokenType_integer, "1"},
          {JS::tokenType_bracket, "]"},
          {JS::tokenType_punctuation, ","},
          {JS::tokenType_bracket, "{"},
          {JS::tokenType_identifier, "b"},
          {JS::tokenType_punctuation, ":"},
          {JS::tokenType_identifier, "c"},
          {JS::tokenType_bracket, "}"},
          {JS::tokenType_bracket, ")"},
          {JS::tokenType_punctuation, ";"}}},
        {"function instanceof let If @at_x",
         {{JS::tokenType_keyword, "function"},
          {JS::tokenType_keyword, "instanceof"},
          {JS::tokenType_identifier, "let"},
          {JS::tokenType_identifier, "If"},
          {JS::tokenType_identifier, "@at_x"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokens_of(js, c.text), c.expected);
    }
}

TEST(CodeTokenisers, KeywordsOfEachLanguageByTheirLists)
{
    JS js;
    EX ex;
    // The same word can differ by language: "in3" is a keyword for expressions and an identifier
    // in JavaScript, and "pi" a constant in the one alone. The numbered names end at 19, so "in19"
    // is a keyword and "in20" is not. Constants depend on case: "pi" is one, "Pi" is not.
    const struct {
        // The rows point at the two tokenisers above, which therefore have to outlive the loop.
        juce::CodeTokeniser *t;
        const char *word;
        int type;
    } cases[] = {
        {&js, "do", JS::tokenType_keyword},
        {&js, "xor", JS::tokenType_keyword},
        {&js, "goto", JS::tokenType_keyword},
        {&js, "or_eq", JS::tokenType_keyword},
        {&js, "xor_eq", JS::tokenType_keyword},
        {&js, "protected", JS::tokenType_keyword},
        {&js, "volatile", JS::tokenType_keyword},
        {&js, "undefined", JS::tokenType_identifier},
        {&js, "i", JS::tokenType_identifier},
        {&js, "in3", JS::tokenType_identifier},
        {&ex, "in3", EX::tokenType_keyword},
        {&ex, "in19", EX::tokenType_keyword},
        {&ex, "out", EX::tokenType_keyword},
        {&ex, "out12", EX::tokenType_keyword},
        {&ex, "in20", EX::tokenType_identifier},
        {&ex, "out20", EX::tokenType_identifier},
        {&ex, "continue", EX::tokenType_keyword},
        {&ex, "function", EX::tokenType_identifier},
        {&ex, "pi", EX::tokenType_namedConstant},
        {&ex, "E", EX::tokenType_namedConstant},
        {&ex, "e", EX::tokenType_namedConstant},
        {&ex, "SQRT1_2", EX::tokenType_namedConstant},
        {&ex, "RADTODEG", EX::tokenType_namedConstant},
        {&ex, "Pi", EX::tokenType_identifier},
        {&js, "pi", JS::tokenType_identifier},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        // The word has to come back whole as a single token; "or_eq" read as "or" and a rest would
        // fail. The parentheses around Tokens keep the macro from taking the comma inside the
        // braces as its own.
        EXPECT_EQ(tokens_of(*c.t, c.word), (Tokens{{c.type, c.word}}));
    }
}

TEST(CodeTokenisers, RegisteredFunctionNamesColourTheirLanguageOnly)
{
    JS js;
    EX ex;
    // The lists live as long as the process: a repeated run finds its names there.
    if (!JSTokeniser::ruvObjectFunctions.contains("post", 4)) {
        // Checked just while the name is still unknown; once it is registered, the same text gives
        // a function token.
        EXPECT_EQ(tokens_of(js, "post"), (Tokens{{JS::tokenType_identifier, "post"}}));
    }
    // The size expected after the registrations: one more than now if "post" is new, the same if
    // it is already there. From an empty list that is 0 + 1 = 1, and in a repeated run 1 + 0 = 1.
    // The 4 is the length of the name.
    const size_t before = JSTokeniser::ruvObjectFunctions.size() +
                          (JSTokeniser::ruvObjectFunctions.contains("post", 4) ? 0 : 1);
    // The last argument picks the list. For ".js", 1 makes an object function and 0 a core
    // function; for ".expr", 0 makes a core function and the 7 below a user function.
    syntax_addtoken(gensym(".js"), "post", 1);
    syntax_addtoken(gensym(".js"), "post", 1);  // once only
    syntax_addtoken(gensym(".js"), "parseInt", 0);
    syntax_addtoken(gensym(".expr"), "clip", 0);
    syntax_addtoken(gensym(".expr"), "myfn", 7);
    syntax_addtoken(gensym(".lua"), "print", 0);
    syntax_addtoken(gensym(".py"), "spam", 0);
    // A null syntax must be accepted and do nothing. Like the ".lua" and ".py" names before it, it
    // leaves the size checked next as it was.
    syntax_addtoken(nullptr, "nothing", 0);
    EXPECT_EQ(JSTokeniser::ruvObjectFunctions.size(), before) << "each name once";
    // "clip" was registered for expressions, so JavaScript still reads it as an identifier. The
    // next check shows the same for "post" the other way round.
    EXPECT_EQ(tokens_of(js, "post parseInt clip"), (Tokens{{JS::tokenType_ruvFunction, "post"},
                                                           {JS::tokenType_coreFunction, "parseInt"},
                                                           {JS::tokenType_identifier, "clip"}}));
    EXPECT_EQ(tokens_of(ex, "clip myfn post do"), (Tokens{{EX::tokenType_coreFunction, "clip"},
                                                          {EX::tokenType_userFunction, "myfn"},
                                                          {EX::tokenType_identifier, "post"},
                                                          {EX::tokenType_keyword, "do"}}));
    // A keyword stays a keyword whatever is registered under its name.
    syntax_addtoken(gensym(".js"), "while", 0);
    EXPECT_EQ(tokens_of(js, "while"), (Tokens{{JS::tokenType_keyword, "while"}}));
}

TEST(CodeTokenisers, TheEditorsSyntaxChoosesATokeniserWithNamedColours)
{
    // The cast looks at the type behind the base pointer. The temporary owner lives to the end of
    // the statement, so the pointer is valid while it is compared.
    EXPECT_NE(dynamic_cast<JSCodeTokeniser *>(jed_maketokeniser(gensym(".js")).get()), nullptr);
    EXPECT_NE(dynamic_cast<ExprCodeTokeniser *>(jed_maketokeniser(gensym(".yazexpr")).get()), nullptr);
    EXPECT_NE(dynamic_cast<RuvLuaCodeTokeniser *>(jed_maketokeniser(gensym(".lua")).get()), nullptr);
    EXPECT_NE(dynamic_cast<RuvCPlusPlusCodeTokeniser *>(jed_maketokeniser(gensym(".cpp")).get()), nullptr);
    EXPECT_EQ(jed_maketokeniser(gensym(".txt")), nullptr);
    // ".expr" is the name under which functions are registered, yet it chooses no tokeniser here;
    // the editor's syntax for the expression rules is ".yazexpr". A null answer means plain text
    // without colouring, as for ".txt".
    EXPECT_EQ(jed_maketokeniser(gensym(".expr")), nullptr);

    const struct {
        // The table owns its tokenisers, so its rows cannot be copied and the loop below takes
        // them by reference.
        std::unique_ptr<juce::CodeTokeniser> t;
        std::vector<std::string> names;
    } cases[] = {
        {jed_maketokeniser(gensym(".js")),
         {"Error", "Comment", "Keyword", "Identifier", "Integer", "Float", "String", "Operator", "Bracket",
          "Punctuation", "JS Core Function", "Ruv JS Object Function"}},
        {jed_maketokeniser(gensym(".yazexpr")),
         {"Error", "Comment", "Keyword", "Identifier", "Integer", "Float", "String", "Operator", "Bracket",
          "Punctuation", "Expr Core Function", "Expr User Function", "Expr Named Constant"}},
        {jed_maketokeniser(gensym(".lua")),
         {"Error", "Comment", "Keyword", "Operator", "Identifier", "Integer", "Float", "String", "Bracket",
          "Punctuation"}},
        {jed_maketokeniser(gensym(".cpp")),
         {"Error", "Comment", "Keyword", "Operator", "Identifier", "Integer", "Float", "String", "Bracket",
          "Punctuation", "Preprocessor"}},
    };
    for (const auto &c : cases) {
        const auto scheme = c.t->getDefaultColourScheme();
        std::vector<std::string> names;
        for (const auto &type : scheme.types) names.push_back(type.name.toStdString());
        // The order counts as much as the names. The toolkit's code editor uses a token's type as
        // an index into the scheme, so a name moved to another place would colour the wrong
        // tokens. "Operator", for example, stands fourth for Lua and C++ but eighth for
        // JavaScript.
        EXPECT_EQ(names, c.names);
    }
    // The toolkit's own rules still make the Lua and C++ tokens.
    RuvCPlusPlusCodeTokeniser cpp;
    // Looks at the first token alone, so what follows the directive does not matter. The
    // JavaScript rules would give an error for the same "#".
    EXPECT_EQ(tokens_of(cpp, "#include <x>").front().first,
              juce::CPlusPlusCodeTokeniser::tokenType_preprocessor);
}
