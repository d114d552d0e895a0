// Reading tokens of JavaScript and the expression language (one set of rules for
// both, told apart by how identifiers are classified), the keyword and constant
// tables by word length, and the colour schemes of all four tokenisers.
#include "editor/tokenisers/codetokenisers.h"

#include <cstring>

#include "graphics/jgraphics/jcolor_juce.h"
#include "ruv/symbol.h"

// Splits source text into typed tokens and supplies the colour of each type. read_token handles
// everything but identifiers and returns -1 for those with the word still unread; the language's
// readNextToken then reads the word and looks it up in its keyword table and in its lists of
// function names. Those lists are global, filled through syntax_addtoken and shared by all
// tokenisers of the language. A scheme's entries must stand in the order of the token type
// numbers, because the editor finds a colour by index.
bool TokenNameList::add(const char *name)
{
    if (!name || !*name) return false;
    // insert tells whether the name was new, so names_ holds each name once, in the order of
    // adding.
    if (!lookup_.insert(name).second) return false;
    names_.emplace_back(name);
    return true;
}

// The name need not be terminated, but length must not run past its buffer. The empty test avoids
// building a string for each word while nothing is registered.
bool TokenNameList::contains(const char *name, size_t length) const
{
    return !lookup_.empty() && lookup_.count(std::string(name, length)) != 0;
}

namespace JSTokeniser {
// Takes the names added with kind 0; any other kind goes to the list below.
TokenNameList coreFunctions;
TokenNameList ruvObjectFunctions;
}  // namespace JSTokeniser

namespace ExprTokeniser {
TokenNameList coreFunctions;
TokenNameList userFunctions;
}  // namespace ExprTokeniser

namespace {

using Iterator = juce::CodeDocument::Iterator;

// Token kinds shared by the two languages (the same numbers in both).
enum Kind {
    // These values must not be negative: both readNextToken methods take a negative result of
    // read_token to mean an identifier.
    Error = CodeTokenTypes::tokenType_error,
    Comment = CodeTokenTypes::tokenType_comment,
    Keyword = CodeTokenTypes::tokenType_keyword,
    Identifier = CodeTokenTypes::tokenType_identifier,
    Integer = CodeTokenTypes::tokenType_integer,
    Float = CodeTokenTypes::tokenType_float,
    String = CodeTokenTypes::tokenType_string,
    Operator = CodeTokenTypes::tokenType_operator,
    Bracket = CodeTokenTypes::tokenType_bracket,
    Punctuation = CodeTokenTypes::tokenType_punctuation
};

// Longest word that is looked up at all. It bounds function names too: a word of 17 characters or
// more is an identifier before any list is asked.
constexpr int kMaxKeyword = 16;

// Keywords by length: entries 2 to 6 hold the words of that length, entry 7 the longer ones.
using KeywordTable = const char *const *const[8];

// The null at the end is what stops in_list, so each list needs one. A word must stand in the list
// of its own length, or is_keyword will not find it.
const char *const js2[] = {"if", "do", "or", "in", nullptr};
const char *const js3[] = {"for", "int", "new", "try", "xor", "and", "var", "not", nullptr};
const char *const js4[] = {"void", "this", "true", "with", "else", "null", "enum", "case", "goto", nullptr};
const char *const js5[] = {"while", "bitor", "break", "catch", "class", "compl",
                           "const", "false", "throw", "final", "or_eq", nullptr};
const char *const js6[] = {"return", "typeof", "and_eq", "bitand", "delete", "double", "extern", "friend",
                           "inline", "not_eq", "public", "sizeof", "static", "switch", "xor_eq", nullptr};
const char *const js7[] = {"continue",  "default",  "instanceof", "private",
                           "protected", "function", "volatile",   nullptr};
KeywordTable kJSKeywords = {nullptr, nullptr, js2, js3, js4, js5, js6, js7};

const char *const ex2[] = {"if", "do", "or", "in", nullptr};
// Besides plain "in" and "out", the numbered forms from 1 to 19 are keywords, spread over the
// lists by length: "in9" here, "in10" and "out9" among the fours, "out10" among the fives. "in20"
// is no keyword.
const char *const ex3[] = {"for", "xor", "and", "not", "out", "in1", "in2",  "in3",
                           "in4", "in5", "in6", "in7", "in8", "in9", nullptr};
const char *const ex4[] = {"else", "out1", "out2", "out3", "out4", "out5", "out6",
                           "out7", "out8", "out9", "in10", "in11", "in12", "in13",
                           "in14", "in15", "in16", "in17", "in18", "in19", nullptr};
const char *const ex5[] = {"out10", "out11", "out12", "out13", "out14", "out15", "out16",
                           "out17", "out18", "out19", "while", "break", nullptr};
const char *const ex6[] = {"return", nullptr};
const char *const ex7[] = {"continue", nullptr};
KeywordTable kExprKeywords = {nullptr, nullptr, ex2, ex3, ex4, ex5, ex6, ex7};

// Matching is by case, so each name is listed in lower and in upper case, and "Pi" is not a
// constant. No entry is longer than 8 characters, which is_named_constant relies on.
const char *const kNamedConstants[] = {"pi",    "twopi",  "halfpi", "invpi",    "degtorad", "radtodeg", "e",
                                       "ln2",   "ln10",   "log10e", "log2e",    "sqrt2",    "sqrt1_2",  "PI",
                                       "TWOPI", "HALFPI", "INVPI",  "DEGTORAD", "RADTODEG", "E",        "LN2",
                                       "LN10",  "LOG10E", "LOG2E",  "SQRT2",    "SQRT1_2",  nullptr};

// A null list holds nothing. The length test comes first, so "do" does not match "double" and
// memcmp stays within the entry; word itself need not be terminated.
bool in_list(const char *const *list, const char *word, size_t n)
{
    for (; list && *list; ++list)
        if (std::strlen(*list) == n && std::memcmp(*list, word, n) == 0) return true;
    return false;
}

// The range test keeps the read of word inside its buffer. A word of 5 uses entry 5, "instanceof"
// with 10 uses entry 7.
bool is_keyword(KeywordTable &table, const char *word, size_t n)
{
    if (n < 2 || n > kMaxKeyword) return false;
    return in_list(table[n < 7 ? n : 7], word, n);
}

bool is_named_constant(const char *word, size_t n)
{
    return n <= 8 && in_list(kNamedConstants, word, n);
}

bool is_digit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

bool is_hex(juce::juce_wchar c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool identifier_start(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetter(c) || c == '_' || c == '@';
}

// Must accept whatever identifier_start accepts. Otherwise read_identifier would read nothing
// there and the tokeniser would stay on the same character.
bool identifier_body(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit(c) || c == '_' || c == '@';
}

// An integer form's end: one of u U l L, and then no letter or digit.
bool integer_end(Iterator &s)
{
    const juce::juce_wchar c = s.peekNextChar();
    if (c == 'u' || c == 'U' || c == 'l' || c == 'L') s.skip();
    return !juce::CharacterFunctions::isLetterOrDigit(s.peekNextChar());
}

// True only with a decimal point, an exponent or an f at the end: "1.5", "2e3" and "5f" are
// floats, while "12" is refused and left to the integer readers. On failure the iterator stays
// wherever reading stopped; read_number puts it back.
bool read_float(Iterator &s)
{
    int digits = 0;
    while (is_digit(s.peekNextChar())) {
        s.skip();
        ++digits;
    }
    const bool point = s.peekNextChar() == '.';
    if (point) {
        s.skip();
        while (is_digit(s.peekNextChar())) {
            s.skip();
            ++digits;
        }
    }
    // A lone point is not a number.
    if (digits == 0) return false;
    juce::juce_wchar c = s.peekNextChar();
    const bool exponent = c == 'e' || c == 'E';
    if (exponent) {
        s.skip();
        c = s.peekNextChar();
        if (c == '+' || c == '-') s.skip();
        int expdigits = 0;
        while (is_digit(s.peekNextChar())) {
            s.skip();
            ++expdigits;
        }
        // An exponent needs digits, after its sign if there is one: "2e" and "2e+" are refused.
        if (expdigits == 0) return false;
    }
    c = s.peekNextChar();
    if (c == 'f' || c == 'F') {
        s.skip();
        return true;
    }
    return point || exponent;
}

bool read_hex(Iterator &s)
{
    if (s.nextChar() != '0') return false;
    const juce::juce_wchar x = s.nextChar();
    if (x != 'x' && x != 'X') return false;
    int digits = 0;
    while (is_hex(s.peekNextChar())) {
        s.skip();
        ++digits;
    }
    return digits > 0 && integer_end(s);
}

// Needs a second digit, so "0" alone goes on to read_decimal. "08" fails at the 8 and "018" at
// integer_end; both are then read as decimal, which gives the same kind.
bool read_octal(Iterator &s)
{
    if (s.nextChar() != '0') return false;
    const juce::juce_wchar c = s.nextChar();
    if (c < '0' || c > '7') return false;
    while (s.peekNextChar() >= '0' && s.peekNextChar() <= '7') s.skip();
    return integer_end(s);
}

bool read_decimal(Iterator &s)
{
    int digits = 0;
    while (is_digit(s.peekNextChar())) {
        s.skip();
        ++digits;
    }
    return digits > 0 && integer_end(s);
}

// A number literal from here: its kind, or Error with the iterator where it was.
int read_number(Iterator &s)
{
    // A failed attempt has already moved the iterator, so each one starts again from this copy.
    // Floats must be tried first: read_decimal would accept the 1 of "1.5", because a point may
    // follow an integer, and split the number.
    const Iterator start(s);
    if (read_float(s)) return Float;
    s = start;
    if (read_hex(s)) return Integer;
    s = start;
    if (read_octal(s)) return Integer;
    s = start;
    if (read_decimal(s)) return Integer;
    s = start;
    return Error;
}

void skip_if(Iterator &s, juce::juce_wchar c)
{
    if (s.peekNextChar() == c) s.skip();
}

// Ends at the same quote that opened it, so the other kind may stand inside. A line break does not
// end it; an unclosed string runs to the end of the document, where nextChar gives 0.
void read_string(Iterator &s)
{
    const juce::juce_wchar quote = s.nextChar();
    for (;;) {
        const juce::juce_wchar c = s.nextChar();
        if (c == quote || c == 0) break;
        // The character after a backslash is passed over, so an escaped quote does not end the
        // string.
        if (c == '\\') s.skip();
    }
}

void read_block_comment(Iterator &s)
{
    bool star = false;
    for (;;) {
        const juce::juce_wchar c = s.nextChar();
        if (c == 0 || (c == '/' && star)) break;
        star = c == '*';
    }
}

// The identifier's first characters (enough for every table) and its length.
struct Word {
    // Not terminated. length counts the whole word and may exceed this buffer, so check it against
    // kMaxKeyword before handing text and length to a lookup.
    char text[kMaxKeyword + 1];
    size_t length = 0;
};

Word read_identifier(Iterator &s)
{
    Word w;
    while (identifier_body(s.peekNextChar())) {
        const juce::juce_wchar c = s.nextChar();
        // Only plain characters can match a table entry; others still count.
        if (w.length < sizeof w.text) w.text[w.length] = c < 128 ? static_cast<char>(c) : '\x01';
        ++w.length;
    }
    return w;
}

// Everything but identifiers, which the caller classifies; -1 for an identifier.
int read_token(Iterator &s)
{
    s.skipWhitespace();
    const juce::juce_wchar c = s.peekNextChar();
    switch (c) {
        // End of the document; nothing is read.
        case 0:
            return Error;
        case '"':
        case '\'':
            read_string(s);
            return String;
        case '(':
        case ')':
        case '[':
        case ']':
        case '{':
        case '}':
            s.skip();
            return Bracket;
        case ',':
        case ':':
        case ';':
            s.skip();
            return Punctuation;
        // ".5" is a float, the point in "a.b" punctuation. A failed read_number leaves the
        // iterator on the point, so skip takes just that.
        case '.': {
            const int kind = read_number(s);
            if (kind != Error) return kind;
            s.skip();
            return Punctuation;
        }
        case '-': {
            s.skip();
            const juce::juce_wchar next = s.peekNextChar();
            if (is_digit(next) || next == '.') {
                // The sign belongs to a number right after it.
                Iterator number(s);
                // Tried on a copy, so a failure leaves s just after the sign, which is then an
                // operator. "-5" becomes one integer token.
                if (const int kind = read_number(number); kind != Error) {
                    s = number;
                    return kind;
                }
            }
            if (next == '-' || next == '=') s.skip();
            return Operator;
        }
        case '+':
            s.skip();
            if (s.peekNextChar() == '+' || s.peekNextChar() == '=') s.skip();
            return Operator;
        case '*':
        case '%':
        case '=':
        case '!':
            s.skip();
            skip_if(s, '=');
            return Operator;
        // One or two of the same character, with an optional "=": "<<=" is a single token, and so
        // are "<=" and "<<".
        case '&':
        case '|':
        case '^':
        case '<':
        case '>':
            s.skip();
            if (s.peekNextChar() == '=') {
                s.skip();
            } else if (s.peekNextChar() == c) {
                s.skip();
                skip_if(s, '=');
            }
            return Operator;
        case '?':
        case '~':
            s.skip();
            return Operator;
        // The comment forms are tested before "/=", and only what follows the slash decides
        // between them.
        case '/':
            s.skip();
            if (s.peekNextChar() == '/') {
                s.skipToEndOfLine();
                return Comment;
            }
            if (s.peekNextChar() == '*') {
                s.skip();
                read_block_comment(s);
                return Comment;
            }
            skip_if(s, '=');
            return Operator;
        default:
            break;
    }
    if (is_digit(c)) {
        const int kind = read_number(s);
        // Reads one digit so that the tokeniser moves on. "12ab" gives an error for 1, another for
        // 2, and then the identifier "ab".
        if (kind == Error) s.skip();
        return kind;
    }
    // The first character stays unread, since read_identifier needs the whole word.
    if (identifier_start(c)) return -1;
    // An unknown character is read as an error of its own; leaving it would hold the tokeniser
    // here.
    s.skip();
    return Error;
}

// Builds the scheme in the order given, which has to match the token type numbers. A colour is
// black if the lookup leaves c unchanged.
juce::CodeEditorComponent::ColourScheme scheme_of(
    std::initializer_list<std::pair<const char *, const char *>> types)
{
    juce::CodeEditorComponent::ColourScheme scheme;
    for (const auto &[name, colour] : types) {
        juce::Colour c = juce::Colours::black;
        jcolor_getjucecolor(gensym(colour), c);
        scheme.set(name, c);
    }
    return scheme;
}

}  // namespace

// Keywords are asked first, then core functions, then object functions, so a registered name that
// is also a keyword keeps the keyword's colour.
int JSCodeTokeniser::readNextToken(juce::CodeDocument::Iterator &source)
{
    const int kind = read_token(source);
    if (kind >= 0) return kind;
    const Word w = read_identifier(source);
    // Words of one character are in no keyword list, and for longer words than the limit w.text
    // holds only the beginning, so neither is looked up.
    if (w.length < 2 || w.length > kMaxKeyword) return tokenType_identifier;
    if (is_keyword(kJSKeywords, w.text, w.length)) return tokenType_keyword;
    if (JSTokeniser::coreFunctions.contains(w.text, w.length)) return tokenType_coreFunction;
    if (JSTokeniser::ruvObjectFunctions.contains(w.text, w.length)) return tokenType_ruvFunction;
    return tokenType_identifier;
}

// A new token type needs its entry at the position of its number; inserting one elsewhere shifts
// the colours of those after it.
juce::CodeEditorComponent::ColourScheme JSCodeTokeniser::getDefaultColourScheme()
{
    return scheme_of({{"Error", "jed_js_error"},
                      {"Comment", "jed_js_comment"},
                      {"Keyword", "jed_js_keyword"},
                      {"Identifier", "jed_js_identifier"},
                      {"Integer", "jed_js_integer"},
                      {"Float", "jed_js_float"},
                      {"String", "jed_js_string"},
                      {"Operator", "jed_js_operator"},
                      {"Bracket", "jed_js_bracket"},
                      {"Punctuation", "jed_js_punctuation"},
                      {"JS Core Function", "jed_js_corefunction"},
                      {"Ruv JS Object Function", "jed_js_ruvfunction"}});
}

// Null, empty and repeated names are dropped by add without notice.
void JSCodeTokeniser::addFunctionName(const char *name, long kind)
{
    (kind ? JSTokeniser::ruvObjectFunctions : JSTokeniser::coreFunctions).add(name);
}

// The order decides between equal names: keyword, named constant, core function, user function. A
// function registered as "pi" still reads as a constant.
int ExprCodeTokeniser::readNextToken(juce::CodeDocument::Iterator &source)
{
    const int kind = read_token(source);
    if (kind >= 0) return kind;
    const Word w = read_identifier(source);
    if (w.length < 2 || w.length > kMaxKeyword) {
        // Lets the one-letter constants through, which the length test above would otherwise turn
        // into identifiers. Words over the limit fail the test for 8, so w.text is not read past
        // its end.
        if (w.length <= 8 && is_named_constant(w.text, w.length)) return tokenType_namedConstant;
        return tokenType_identifier;
    }
    if (is_keyword(kExprKeywords, w.text, w.length)) return tokenType_keyword;
    if (is_named_constant(w.text, w.length)) return tokenType_namedConstant;
    if (ExprTokeniser::coreFunctions.contains(w.text, w.length)) return tokenType_coreFunction;
    if (ExprTokeniser::userFunctions.contains(w.text, w.length)) return tokenType_userFunction;
    return tokenType_identifier;
}

juce::CodeEditorComponent::ColourScheme ExprCodeTokeniser::getDefaultColourScheme()
{
    return scheme_of({{"Error", "jed_expr_error"},
                      {"Comment", "jed_expr_comment"},
                      {"Keyword", "jed_expr_keyword"},
                      {"Identifier", "jed_expr_identifier"},
                      {"Integer", "jed_expr_integer"},
                      {"Float", "jed_expr_float"},
                      {"String", "jed_expr_string"},
                      {"Operator", "jed_expr_operator"},
                      {"Bracket", "jed_expr_bracket"},
                      {"Punctuation", "jed_expr_punctuation"},
                      {"Expr Core Function", "jed_expr_corefunction"},
                      {"Expr User Function", "jed_expr_userfunction"},
                      {"Expr Named Constant", "jed_expr_namedconstant"}});
}

void ExprCodeTokeniser::addFunctionName(const char *name, long kind)
{
    (kind ? ExprTokeniser::userFunctions : ExprTokeniser::coreFunctions).add(name);
}

namespace {

// The toolkit's ten token types of Lua and C++, in its order, in the expression colours.
juce::CodeEditorComponent::ColourScheme toolkit_scheme(bool preprocessor)
{
    // Here Operator comes fourth, as the toolkit numbers it, and not after String as in the
    // schemes above.
    juce::CodeEditorComponent::ColourScheme scheme = scheme_of({{"Error", "jed_expr_error"},
                                                                {"Comment", "jed_expr_comment"},
                                                                {"Keyword", "jed_expr_keyword"},
                                                                {"Operator", "jed_expr_operator"},
                                                                {"Identifier", "jed_expr_identifier"},
                                                                {"Integer", "jed_expr_integer"},
                                                                {"Float", "jed_expr_float"},
                                                                {"String", "jed_expr_string"},
                                                                {"Bracket", "jed_expr_bracket"},
                                                                {"Punctuation", "jed_expr_punctuation"}});
    // Has to come last: it is the eleventh entry, index 10, after the ten shared ones. Lua has no
    // such token and goes without.
    if (preprocessor) {
        juce::Colour c = juce::Colours::black;
        jcolor_getjucecolor(gensym("jed_cpp_preprocessor"), c);
        scheme.set("Preprocessor", c);
    }
    return scheme;
}

}  // namespace

juce::CodeEditorComponent::ColourScheme RuvLuaCodeTokeniser::getDefaultColourScheme()
{
    return toolkit_scheme(false);
}

juce::CodeEditorComponent::ColourScheme RuvCPlusPlusCodeTokeniser::getDefaultColourScheme()
{
    return toolkit_scheme(true);
}

// Symbols are interned, so comparing pointers is enough, and the statics look each name up just
// once. A syntax that matches none of the three is ignored, as are a null syntax and a null name.
void syntax_addtoken(symbol *syntax, const char *name, long kind)
{
    static symbol *const s_js = gensym(".js");
    static symbol *const s_expr = gensym(".expr");
    static symbol *const s_lua = gensym(".lua");
    if (!syntax || !name) return;
    if (syntax == s_js)
        JSCodeTokeniser::addFunctionName(name, kind);
    else if (syntax == s_expr)
        ExprCodeTokeniser::addFunctionName(name, kind);
    else if (syntax == s_lua)
        return;  // Lua keeps the toolkit's colouring
}
