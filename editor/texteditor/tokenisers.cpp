// The code tokenisers.
#include "editor/texteditor/tokenisers.h"

#include <initializer_list>

#include "ruv/symbol.h"

namespace {

// Reads one C-like token and classifies identifiers and C++ keywords by the list.
int read_with_keywords(juce::CodeDocument::Iterator &source, std::initializer_list<const char *> keywords)
{
    juce::CodeDocument::Iterator start(source);
    const int type = juce::CppTokeniserFunctions::readNextToken(source);
    if (type != juce::CPlusPlusCodeTokeniser::tokenType_identifier &&
        type != juce::CPlusPlusCodeTokeniser::tokenType_keyword)
        return type;
    juce::String word;
    while (start.getPosition() < source.getPosition()) word += juce::String::charToString(start.nextChar());
    for (const char *k : keywords)
        if (word == k) return juce::CPlusPlusCodeTokeniser::tokenType_keyword;
    return juce::CPlusPlusCodeTokeniser::tokenType_identifier;
}

}  // namespace

int JSCodeTokeniser::readNextToken(juce::CodeDocument::Iterator &source)
{
    return read_with_keywords(
        source, {"break",     "case",  "catch",  "class",  "const",      "continue", "debugger", "default",
                 "delete",    "do",    "else",   "export", "extends",    "false",    "finally",  "for",
                 "function",  "if",    "import", "in",     "instanceof", "let",      "new",      "null",
                 "return",    "super", "switch", "this",   "throw",      "true",     "try",      "typeof",
                 "undefined", "var",   "void",   "while",  "with",       "yield"});
}

int ExprCodeTokeniser::readNextToken(juce::CodeDocument::Iterator &source)
{
    return read_with_keywords(source, {"if", "else", "for", "while", "do", "break", "continue", "return"});
}

std::unique_ptr<juce::CodeTokeniser> jed_maketokeniser(symbol *syntax)
{
    if (syntax == gensym(".cpp")) return std::make_unique<RuvCPlusPlusCodeTokeniser>();
    if (syntax == gensym(".js")) return std::make_unique<JSCodeTokeniser>();
    if (syntax == gensym(".yazexpr")) return std::make_unique<ExprCodeTokeniser>();
    if (syntax == gensym(".lua")) return std::make_unique<RuvLuaCodeTokeniser>();
    return nullptr;
}
