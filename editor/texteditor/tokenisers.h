// The code tokenisers of the text editor and the code box, one per syntax: C++,
// JavaScript, the expression language and Lua. Each colours tokens through the
// toolkit's code editor and gives its default colour scheme.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

#include "ruv/core.h"

class RUV_API RuvCPlusPlusCodeTokeniser : public juce::CPlusPlusCodeTokeniser {};

class RUV_API RuvLuaCodeTokeniser : public juce::LuaTokeniser {};

// C-like tokens; identifiers are keywords when the language's keyword list holds them.
class RUV_API JSCodeTokeniser : public juce::CPlusPlusCodeTokeniser {
public:
    int readNextToken(juce::CodeDocument::Iterator &source) override;
};

class RUV_API ExprCodeTokeniser : public juce::CPlusPlusCodeTokeniser {
public:
    int readNextToken(juce::CodeDocument::Iterator &source) override;
};

// The tokeniser of a syntax (".cpp", ".js", ".yazexpr", ".lua"); null for plain text.
std::unique_ptr<juce::CodeTokeniser> jed_maketokeniser(symbol *syntax);
