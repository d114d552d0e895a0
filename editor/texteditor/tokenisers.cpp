// Choosing the code tokeniser by the editor's syntax.
#include "editor/texteditor/tokenisers.h"

#include "ruv/symbol.h"

// Compares the symbol's pointer with interned names, so no text is compared, and makes a new
// tokeniser for the caller to own; a null or unlisted syntax gives null.
std::unique_ptr<juce::CodeTokeniser> jed_maketokeniser(symbol *syntax)
{
    if (syntax == gensym(".cpp")) return std::make_unique<RuvCPlusPlusCodeTokeniser>();
    if (syntax == gensym(".js")) return std::make_unique<JSCodeTokeniser>();
    if (syntax == gensym(".yazexpr")) return std::make_unique<ExprCodeTokeniser>();
    if (syntax == gensym(".lua")) return std::make_unique<RuvLuaCodeTokeniser>();
    return nullptr;
}
