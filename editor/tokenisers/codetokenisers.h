// The code editors' tokenisers: JavaScript and the expression language by the
// application's own rules, Lua and C/C++ by the toolkit's rules; all four colour
// their tokens with the interface colours ("jed_js_*", "jed_expr_*",
// "jed_cpp_preprocessor"), read each time the editor asks for a scheme.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "ruv/core.h"

// A list of unique names, kept in the order they came; only ever added to.
class RUV_API TokenNameList {
public:
    bool add(const char *name);
    bool contains(const char *name, size_t length) const;
    size_t size() const { return names_.size(); }
    const std::vector<std::string> &names() const { return names_; }

private:
    std::vector<std::string> names_;
    std::unordered_set<std::string> lookup_;
};

namespace JSTokeniser {
RUV_API extern TokenNameList coreFunctions;
RUV_API extern TokenNameList ruvObjectFunctions;
}  // namespace JSTokeniser

namespace ExprTokeniser {
RUV_API extern TokenNameList coreFunctions;
RUV_API extern TokenNameList userFunctions;
}  // namespace ExprTokeniser

// The token types JavaScript and the expression language share, numbered as their
// colour schemes list them.
struct CodeTokenTypes {
    enum : int {
        tokenType_error = 0,
        tokenType_comment,
        tokenType_keyword,
        tokenType_identifier,
        tokenType_integer,
        tokenType_float,
        tokenType_string,
        tokenType_operator,
        tokenType_bracket,
        tokenType_punctuation
    };
};

class RUV_API JSCodeTokeniser : public juce::CodeTokeniser, public CodeTokenTypes {
public:
    enum : int { tokenType_coreFunction = tokenType_punctuation + 1, tokenType_ruvFunction };
    JSCodeTokeniser() = default;
    ~JSCodeTokeniser() override = default;
    int readNextToken(juce::CodeDocument::Iterator &source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
    // Kind 0 adds a core function, any other an object function.
    static void addFunctionName(const char *name, long kind);
};

class RUV_API ExprCodeTokeniser : public juce::CodeTokeniser, public CodeTokenTypes {
public:
    enum : int {
        tokenType_coreFunction = tokenType_punctuation + 1,
        tokenType_userFunction,
        tokenType_namedConstant
    };
    ExprCodeTokeniser() = default;
    ~ExprCodeTokeniser() override = default;
    int readNextToken(juce::CodeDocument::Iterator &source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
    // Kind 0 adds a core function, any other a user function.
    static void addFunctionName(const char *name, long kind);
};

class RUV_API RuvLuaCodeTokeniser : public juce::LuaTokeniser {
public:
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
};

class RUV_API RuvCPlusPlusCodeTokeniser : public juce::CPlusPlusCodeTokeniser {
public:
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
};

RUV_BEGIN_C
// Adds a function name to a language's colouring: ".js" (kind 0 core, else object
// functions), ".expr" (kind 0 core, else user functions); ".lua" and any other
// syntax change nothing.
RUV_API void syntax_addtoken(symbol *syntax, const char *name, long kind);
RUV_END_C
