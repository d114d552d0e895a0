// The tokeniser the text editor and the code box colour their text with.
#pragma once

#include <memory>

#include "editor/tokenisers/codetokenisers.h"
#include "ruv/core.h"

// The tokeniser of a syntax (".cpp", ".js", ".yazexpr", ".lua"); null for plain text.
RUV_API std::unique_ptr<juce::CodeTokeniser> jed_maketokeniser(symbol *syntax);
