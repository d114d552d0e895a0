// The expression compiler: atoms to text, text to tokens, tokens matched (brackets
// paired, names resolved, unary minus found) and parsed into prefix-ordered nodes,
// with the token dump that follows most parse errors. Every compilation keeps its
// lexer position in its own state, so compilations on several threads do not meet.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "objects/expr/expr_language.h"
#include "objects/expr/expr_program.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace ruv::expr {

namespace {

constexpr long k_token_chunk = 200;
// Holds a decimal literal with its dot and terminating zero, so at most 999 characters of one can
// be read.
constexpr size_t k_literal_buffer = 1000;

// One compilation: the object being built, the text and the lexer's position in it,
// and the texts of the names read so far.
struct Compiler {
    Expr *x;
    const char *text;
    // Null once lexing is over: ex_new clears it after ex_lex, and getoken refuses to run then.
    const char *cursor;
    // K_NAME tokens point into these strings. A deque keeps its elements in place while it grows
    // at the end; a vector would move them and leave the tokens' pointers dangling.
    std::deque<std::string> names;

    object *ob() const { return &x->ob; }
};

const char *op_text(long op)
{
    switch (op) {
        case OP_SEMI:
            return ";";
        case OP_COMMA:
            return ",";
        case OP_LOR:
            return "||";
        case OP_LAND:
            return "&&";
        case OP_BOR:
            return "|";
        case OP_XOR:
            return "^";
        case OP_BAND:
            return "&";
        case OP_NE:
            return "!=";
        case OP_EQ:
            return "==";
        case OP_GE:
            return ">=";
        case OP_GT:
            return ">";
        case OP_LE:
            return "<=";
        case OP_LT:
            return "<";
        case OP_SR:
            return ">>";
        case OP_SL:
            return "<<";
        case OP_SUB:
        case OP_NEG:
            return "-";
        case OP_ADD:
            return "+";
        case OP_MOD:
            return "%";
        case OP_DIV:
            return "/";
        case OP_MUL:
            return "*";
        case OP_NOT:
            return "~";
        case OP_LNOT:
            return "!";
        case OP_RB:
            return "] ";
        case OP_LB:
            return "[";
        case OP_RP:
            return ") ";
        case OP_LP:
            return "(";
        default:
            return nullptr;
    }
}

// The token dump: one console line per piece, an empty line at the end token.
void ex_print(const ex_node *p)
{
    // Needs a K_END in the list to stop. While a group or a left operand is being parsed, its
    // boundary token holds K_END for a time, so a dump made from there ends at that boundary.
    for (;; ++p) {
        switch (p->kind) {
            case K_END:
                post("%s", "");
                return;
            case K_INT:
                post("%ld ", static_cast<long>(p->v.i));
                break;
            case K_FLOAT:
                post("%f ", p->v.f);
                break;
            case K_OP:
                if (const char *t = op_text(p->v.i))
                    post("%s", t);
                else
                    error("ex_print: bad op 0x%lx", static_cast<unsigned long>(p->v.i));
                break;
            case K_NAME:
                post("%s ", p->v.name);
                break;
            case K_TABLE:
                post("%s ", p->v.s->name);
                break;
            case K_FUNC:
                post("%s ", p->v.func->name);
                break;
            case K_SYM:
                post("\"%s\" ", p->v.s ? p->v.s->name : "");
                break;
            case K_QSYMIN:
                post("\"$s%ld\" ", static_cast<long>(p->v.i + 1));
                break;
            case K_PAREN:
                post("(");
                break;
            case K_BRACKET:
                post("[");
                break;
            case K_IIN:
                post("$i%ld ", static_cast<long>(p->v.i + 1));
                break;
            case K_FIN:
                post("$f%ld ", static_cast<long>(p->v.i + 1));
                break;
            case K_SIN:
                post("$s%ld ", static_cast<long>(p->v.i + 1));
                break;
            case K_SIGIN:
                post("$~%ld ", static_cast<long>(p->v.i + 1));
                break;
            default:
                error("ex_print: bad type 0x%lx", static_cast<unsigned long>(p->kind));
        }
    }
}

bool is_hex_letter(char c)
{
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_name_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#';
}

bool is_name_char(char c)
{
    return is_name_start(c) || (c >= '0' && c <= '9');
}

// A number literal: the position after it, or null on a syntax error. Integers
// accumulate in unsigned arithmetic so that long literals wrap as defined.
const char *atoif(const char *text, ex_node *out)
{
    const char *p = text;
    // The prefix is skipped, after which the letters a to f count as digits: 0x1F gives 1 * 16 +
    // 15 = 31.
    const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (hex) p += 2;
    const uint64_t base = hex ? 16 : 10;
    uint64_t value = 0;
    bool is_float = false;
    char digits[k_literal_buffer];
    size_t used = 0;
    for (;; ++p) {
        const char c = *p;
        uint64_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint64_t>(c - '0');
        } else if (is_hex_letter(c)) {
            // In a decimal number the letters a to f are errors, which rules out exponents such as
            // 1e3. Other letters end the number, so "3g" gives 3 with the position at 'g'.
            if (!hex) {
                error("expr: syntax error %s", text);
                return nullptr;
            }
            digit = static_cast<uint64_t>((c | 0x20) - 'a' + 10);
        } else if (c == '.') {
            // One dot makes a decimal number a float; a second dot, or one in a hexadecimal
            // number, is an error.
            if (hex || is_float) {
                error("expr: syntax error %s", text);
                return nullptr;
            }
            is_float = true;
        } else {
            break;
        }
        // Decimal characters are also kept as text, since a dot may still follow and sscanf then
        // has to read the whole literal as a float.
        if (!hex) {
            if (used + 1 >= sizeof digits) {
                error("expr: syntax error %s", text);
                return nullptr;
            }
            digits[used++] = c;
        }
        if (c != '.') value = value * base + digit;
    }
    if (is_float) {
        digits[used] = 0;
        double f = 0;
        // A lone dot has no digits for sscanf and gives 0.
        if (std::sscanf(digits, "%lf", &f) != 1) f = 0;
        out->v.f = f;
        out->kind = K_FLOAT;
    } else {
        // 18446744073709551615 fills all 64 bits and comes out as -1.
        out->v.i = static_cast<int64_t>(value);
        out->kind = K_INT;
    }
    // Equals text when no digit was found, which read_input uses to detect a missing number.
    return p;
}

void set_op(ex_node *t, long op)
{
    t->kind = K_OP;
    t->v.i = op;
}

// An input reference "$i3", "$f1", "$s2", "$~1" at the cursor.
int read_input(Compiler &c, ex_node *t)
{
    const char *start = c.cursor;
    long kind = 0;
    // start[0] is '$', so start[1] is at worst the terminating zero, which falls to the default
    // case.
    switch (start[1]) {
        case 'i':
        case 'I':
            kind = K_IIN;
            break;
        case 'f':
        case 'F':
            kind = K_FIN;
            break;
        case 's':
        case 'S':
            kind = K_SIN;
            break;
        case '~':
            kind = K_SIGIN;
            break;
        default:
            object_error(c.ob(), "syntax error %s", start);
            return 1;
    }
    ex_node number{};
    const char *after = atoif(start + 2, &number);
    // Catches a bad literal, no digits at all, and a float such as $i1.5.
    if (!after || after == start + 2 || number.kind != K_INT) {
        object_error(c.ob(), "syntax error %s", start);
        return 1;
    }
    // Numbers in the text run from 1, so $i0 is refused and $i3 becomes index 2.
    if (number.v.i < 1 || number.v.i > k_inputs) {
        object_error(c.ob(), "inlet out of range: %s", start);
        return 1;
    }
    const long index = static_cast<long>(number.v.i - 1);
    ex_node &slot = c.x->inputs[index];
    // The first mention fixes the input's type for the whole expression: $i1 + $i1 is accepted,
    // $i1 + $f1 is not. The box later builds its inlets from these kinds.
    if (slot.kind == 0) {
        slot.kind = kind;
    } else if (slot.kind != kind) {
        object_error(c.ob(), "inlets can only have one type: %s", start);
        return 1;
    }
    t->kind = kind;
    t->v.i = index;
    c.cursor = after;
    return 0;
}

int getoken(Compiler &c, ex_node *t);

// A symbol in double quotes: a name (a symbol constant) or a symbol input.
int read_quoted(Compiler &c, ex_node *t)
{
    const char *start = c.cursor;
    if (start[1] == '"' || !start[1]) {
        object_error(c.ob(), "empty symbol: %s", start);
        return 1;
    }
    c.cursor = start + 1;
    ex_node inner{};
    // The content is read as an ordinary token, so it has to be one name or one $s input; a number
    // or an operator is refused below.
    if (getoken(c, &inner)) return 1;
    if (inner.kind == K_NAME) {
        t->kind = K_SYM;
        t->v.s = gensym(inner.v.name);
    } else if (inner.kind == K_SIN) {
        t->kind = K_QSYMIN;
        t->v.i = inner.v.i;
    } else {
        object_error(c.ob(), "bad symbol name: %s", start);
        return 1;
    }
    // The closing quote has to follow directly: getoken skips spaces before a token, not after it,
    // so "a b" and "a " both fail here.
    if (*c.cursor != '"') {
        object_error(c.ob(), "missing '\"'");
        return 1;
    }
    ++c.cursor;
    return 0;
}

// Reads one token into t and moves the cursor behind it. Returns 0, or 1 after an error has been
// posted; callers stop at the first error.
int getoken(Compiler &c, ex_node *t)
{
    if (!c.cursor) {
        object_error(c.ob(), "getoken: expression string not set\n");
        return 1;
    }
    const char *&p = c.cursor;
    while (*p == ' ' || *p == '\t') ++p;
    t->v.i = 0;
    const char ch = *p;
    const char next = ch ? p[1] : 0;
    auto op = [&](long code, int length) {
        set_op(t, code);
        p += length;
        return 0;
    };
    switch (ch) {
        case 0:
            t->kind = K_END;
            return 0;
        case '+':
            return op(OP_ADD, 1);
        // A minus is read as subtraction here, and "-3" as two tokens; ex_match decides which ones
        // are negations.
        case '-':
            return op(OP_SUB, 1);
        case '*':
            return op(OP_MUL, 1);
        case '/':
            return op(OP_DIV, 1);
        case '%':
            return op(OP_MOD, 1);
        case '^':
            return op(OP_XOR, 1);
        case '~':
            return op(OP_NOT, 1);
        case ',':
            return op(OP_COMMA, 1);
        case '(':
            return op(OP_LP, 1);
        case ')':
            return op(OP_RP, 1);
        case '[':
            return op(OP_LB, 1);
        case ']':
            return op(OP_RB, 1);
        case '!':
            // The longer operator is tried first, or "!=" would be read as '!' and a stray '='.
            return next == '=' ? op(OP_NE, 2) : op(OP_LNOT, 1);
        case '&':
            return next == '&' ? op(OP_LAND, 2) : op(OP_BAND, 1);
        case '|':
            return next == '|' ? op(OP_LOR, 2) : op(OP_BOR, 1);
        case '<':
            if (next == '=') return op(OP_LE, 2);
            if (next == '<') return op(OP_SL, 2);
            return op(OP_LT, 1);
        case '>':
            if (next == '=') return op(OP_GE, 2);
            if (next == '>') return op(OP_SR, 2);
            return op(OP_GT, 1);
        case '=':
            if (next == '=') return op(OP_EQ, 2);
            object_error(c.ob(), " =");
            return 1;
        case ';':
            object_error(c.ob(), "expr: ';' not implemented\n");
            return 1;
        case '$':
            return read_input(c, t);
        case '"':
            return read_quoted(c, t);
        default:
            break;
    }
    if ((ch >= '0' && ch <= '9') || ch == '.') {
        const char *after = atoif(p, t);
        if (!after) return 1;
        p = after;
        return 0;
    }
    if (is_name_start(ch)) {
        const char *start = p;
        while (is_name_char(*p)) ++p;
        // The name is copied because the text has no zero right after it; the token points to the
        // copy.
        c.names.emplace_back(start, static_cast<size_t>(p - start));
        t->kind = K_NAME;
        t->v.name = c.names.back().c_str();
        return 0;
    }
    object_error(c.ob(), "syntax error %s", p);
    return 1;
}

// The tokens of the text, ended by an end token; null on failure.
ex_node *ex_lex(Compiler &c, long *count)
{
    // The caller owns the returned array and frees it with std::free; count includes the end
    // token.
    long room = k_token_chunk;
    auto *tokens = static_cast<ex_node *>(std::malloc(sizeof(ex_node) * static_cast<size_t>(room)));
    if (!tokens) {
        object_error(c.ob(), "out of memory");
        return nullptr;
    }
    long n = 0;
    for (;;) {
        // Room is checked before the token is written. realloc may move the array, which breaks no
        // links, as no token points to another until ex_match runs.
        if (n == room) {
            room += k_token_chunk;
            auto *grown =
                static_cast<ex_node *>(std::realloc(tokens, sizeof(ex_node) * static_cast<size_t>(room)));
            if (!grown) {
                object_error(c.ob(), "out of memory");
                std::free(tokens);
                return nullptr;
            }
            tokens = grown;
        }
        ex_node *t = tokens + n;
        if (getoken(c, t)) {
            std::free(tokens);
            return nullptr;
        }
        ++n;
        if (t->kind == K_END) break;
    }
    *count = n;
    return tokens;
}

const ex_funcdef *find_func(const char *name)
{
    // The table ends at an entry with a null name; upper and lower case count as different.
    for (const ex_funcdef *f = g_ex_funcs; f->name; ++f)
        if (std::strcmp(f->name, name) == 0) return f;
    return nullptr;
}

// Resolves the list in place up to the awaited closer (0: the end); the closer's
// position, or null on error.
ex_node *ex_match(Compiler &c, ex_node *list, long awaited)
{
    // At the start of a list there is no left operand, so a minus there is a negation whatever
    // lies before it in memory.
    bool first = true;
    for (ex_node *p = list;; ++p, first = false) {
        switch (p->kind) {
            case K_END:
                if (!awaited) return p;
                object_error(c.ob(), "open %s not matched", awaited == OP_RP ? "parenthesis" : "bracket");
                return nullptr;
            case K_OP: {
                const long op = p->v.i;
                // The closer is handed back as it is and stays a K_OP, so a minus after it can be
                // told to be a subtraction.
                if (awaited && op == awaited) return p;
                if (op == OP_RP || op == OP_RB) {
                    if (awaited) {
                        object_error(c.ob(), "parenthesis or brackets not matched");
                        return nullptr;
                    }
                    break;  // a stray closer: the parser refuses it
                }
                if (op == OP_LP || op == OP_LB) {
                    // The inside is resolved first by a nested call. The opener then becomes a
                    // group that knows its closer, and the walk goes on behind it, so this level
                    // sees the group as one piece.
                    ex_node *closer = ex_match(c, p + 1, op == OP_LP ? OP_RP : OP_RB);
                    if (!closer) return nullptr;
                    p->kind = op == OP_LP ? K_PAREN : K_BRACKET;
                    p->v.closer = closer;
                    p = closer;
                    break;
                }
                if (op == OP_SUB) {
                    const ex_node *before = p - 1;
                    // In 3 - -2 the first minus follows a number and stays OP_SUB, while the
                    // second follows an operator and becomes OP_NEG. After ')' or ']' a minus
                    // subtracts, after a comma it negates.
                    if (first || (before->kind == K_OP && before->v.i != OP_RP && before->v.i != OP_RB))
                        p->v.i = OP_NEG;
                }
                break;
            }
            case K_NAME: {
                const ex_node *next = p + 1;
                // The next token still has its raw kind, because the list is walked from left to
                // right; its bracket becomes a group on the following step. The end token makes p
                // + 1 valid.
                const bool call = next->kind == K_OP && next->v.i == OP_LP;
                const bool index = next->kind == K_OP && next->v.i == OP_LB;
                if (call) {
                    const ex_funcdef *f = find_func(p->v.name);
                    if (!f) {
                        object_error(c.ob(), "function %s not found", p->v.name);
                        return nullptr;
                    }
                    p->kind = K_FUNC;
                    p->v.func = f;
                } else if (index) {
                    symbol *s = gensym(p->v.name);
                    if (!s) {
                        object_error(c.ob(), "problems with ex_getsym");
                        return nullptr;
                    }
                    p->kind = K_TABLE;
                    p->v.s = s;
                } else {
                    object_error(c.ob(), "bad string \"%s\"", p->v.name);
                    return nullptr;
                }
                break;
            }
            // This pass itself makes these kinds and steps past them, so meeting one means the
            // list was resolved before.
            case K_TABLE:
            case K_FUNC:
            case K_PAREN:
            case K_BRACKET:
                object_error(c.ob(), "ex_match: unexpected type, %ld", p->kind);
                return nullptr;
            case K_INT:
            case K_FLOAT:
            case K_SYM:
            case K_QSYMIN:
            case K_IIN:
            case K_FIN:
            case K_SIN:
            case K_SIGIN:
                break;
            default:
                object_error(c.ob(), "ex_match: bad type\n");
                return nullptr;
        }
    }
}

ex_node *ex_parse(Compiler &c, ex_node *list, ex_node *out, long *argc);

// Parses the inside of a group, its closer standing in as the end for the time.
ex_node *parse_inside(Compiler &c, ex_node *from, ex_node *closer, ex_node *out, long *argc)
{
    // Just the kind is swapped; the operator code in v.i stays, so putting the kind back restores
    // the whole token, on failure as well.
    const long saved = closer->kind;
    closer->kind = K_END;
    ex_node *r = ex_parse(c, from, out, argc);
    closer->kind = saved;
    return r;
}

// One operand alone in its list.
ex_node *parse_single(Compiler &c, ex_node *item, ex_node *out)
{
    switch (item->kind) {
        case K_PAREN:
        case K_BRACKET: {
            ex_node *closer = item->v.closer;
            if (closer == item + 1) {
                object_error(c.ob(), "empty \"%s\"", item->kind == K_PAREN ? "()" : "[]");
                ex_print(item);
                return nullptr;
            }
            // A group leaves no node of its own, as the prefix order keeps the grouping. The null
            // argc forbids commas and lone symbols inside.
            return parse_inside(c, item + 1, closer, out, nullptr);
        }
        case K_FUNC: {
            ex_node *group = item + 1;
            ex_node *closer = group->v.closer;
            if (closer == group + 1) {
                object_error(c.ob(), "missing argument");
                ex_print(item);
                return nullptr;
            }
            *out = *item;
            // f(1, 2) has one comma and two arguments, and comes out as the function node followed
            // by 1 and 2. The count has to equal nargs, because the nodes carry no separators.
            long commas = 0;
            ex_node *r = parse_inside(c, group + 1, closer, out + 1, &commas);
            if (!r) return nullptr;
            if (commas + 1 != item->v.func->nargs) {
                object_error(c.ob(), "function \"%s\" needs %ld arguments", item->v.func->name,
                             item->v.func->nargs);
                return nullptr;
            }
            return r;
        }
        case K_TABLE:
        case K_SIN: {
            *out = *item;
            // The index follows its table node directly: $s1[3] becomes the $s1 node, then 3.
            ex_node *group = item + 1;
            return parse_inside(c, group + 1, group->v.closer, out + 1, nullptr);
        }
        default:
            *out = *item;
            return out + 1;
    }
}

// Writes the list as prefix nodes from out on and returns the place behind the last one, or null
// on error. It scans for the operator with the lowest precedence, writes it, then parses what lies
// left and right of it. argc is non-null inside function parentheses, where it counts commas;
// elsewhere commas and symbols are refused.
ex_node *ex_parse(Compiler &c, ex_node *list, ex_node *out, long *argc)
{
    if (!list) {
        object_error(c.ob(), "ex_parse: input is null, iptr = 0x%lx", 0ul);
        return nullptr;
    }
    if (list->kind == K_END) return nullptr;

    // Counts pieces, not tokens: a group, call or indexed table is stepped over whole and counts
    // as one.
    long n = 0;
    ex_node *lowest = nullptr;
    for (ex_node *p = list; p->kind != K_END; ++n) {
        switch (p->kind) {
            case K_OP: {
                const long op = p->v.i;
                const bool last = (p + 1)->kind == K_END;
                if (op == OP_RP || op == OP_RB) {
                    object_error(c.ob(), "parenthesis or brackets not matched");
                    return nullptr;
                }
                if (op == OP_COMMA) {
                    // A comma needs a function around it and something on both sides.
                    if (!argc || n == 0 || last) {
                        object_error(c.ob(), "illegal comma");
                        ex_print(last && n > 0 ? list : p);
                        return nullptr;
                    }
                } else if (last && !is_unary(op)) {
                    object_error(c.ob(), "missing operand");
                    ex_print(list);
                    return nullptr;
                }
                // The test with <= keeps the rightmost of equal operators, which makes them group
                // to the left: 8 - 3 - 2 splits at the second minus and gives - - 8 3 2, that is
                // 3. With < it would be 8 - (3 - 2) = 7.
                if (!lowest || precedence(op) <= precedence(lowest->v.i)) lowest = p;
                ++p;
                break;
            }
            case K_INT:
            case K_FLOAT:
            case K_IIN:
            case K_FIN:
            case K_SIGIN:
                ++p;
                break;
            case K_SYM:
            case K_QSYMIN:
                if (!argc) {
                    object_error(c.ob(), "symbols allowed for functions only");
                    ex_print(p);
                    return nullptr;
                }
                ++p;
                break;
            case K_SIN:
            case K_TABLE:
                if ((p + 1)->kind != K_BRACKET) {
                    object_error(c.ob(), "tables need left bracket");
                    ex_print(p);
                    return nullptr;
                }
                p = (p + 1)->v.closer + 1;
                break;
            case K_FUNC:
                if ((p + 1)->kind != K_PAREN) {
                    object_error(c.ob(), "ex_parse: no parenthesis\n");
                    return nullptr;
                }
                p = (p + 1)->v.closer + 1;
                break;
            case K_PAREN:
            case K_BRACKET:
                p = p->v.closer + 1;
                break;
            default:
                ex_print(p);
                object_error(c.ob(), "ex_parse: type = 0x%lx\n", static_cast<unsigned long>(p->kind));
                return nullptr;
        }
    }

    if (n == 1 && list->kind != K_OP) return parse_single(c, list, out);
    // Operands with nothing between them, as in 3 4, end here.
    if (!lowest) {
        object_error(c.ob(), "missing operation");
        ex_print(list);
        return nullptr;
    }
    if (n <= 1) {
        object_error(c.ob(), "missing operand");
        ex_print(list);
        return nullptr;
    }
    if (n == 2) {
        // Two pieces have to be a unary operator and its operand, in that order.
        if (lowest != list) {
            object_error(c.ob(), "ex_parse: unary operator should be first");
            return nullptr;
        }
        if (!is_unary(lowest->v.i)) {
            object_error(c.ob(), "not a uniary operator");
            ex_print(list);
            return nullptr;
        }
        *out = *lowest;
        return ex_parse(c, list + 1, out + 1, argc);
    }
    // With three or more pieces the split needs something left of the operator, which an operator
    // at the start does not have.
    if (lowest == list) {
        object_error(c.ob(), "missing operand");
        ex_print(list);
        return nullptr;
    }
    const long op = lowest->v.i;
    // A comma is counted and leaves no node, so arguments lie one behind the other; argc is
    // non-null here, since the scan refuses a comma otherwise.
    if (op == OP_COMMA)
        ++*argc;
    else
        *out++ = *lowest;
    // The operator token stands in as the end of the left part and is then put back, so later
    // dumps show it again. 2 + 3 splits at '+' and gives + 2 3.
    lowest->kind = K_END;
    ex_node *r = ex_parse(c, list, out, argc);
    lowest->kind = K_OP;
    if (!r) return nullptr;
    // A unary operator between two operands ("a ! b") joins nothing.
    if (is_unary(op)) {
        object_error(c.ob(), "missing operation");
        ex_print(list);
        return nullptr;
    }
    return ex_parse(c, lowest + 1, r, argc);
}

// The text of one piece of argstostr; empty for atoms that write nothing.
bool atom_piece(const atom &a, char *piece, size_t size)
{
    switch (a.type) {
        case atomtype_long:
        case atomtype_deflong:
            std::snprintf(piece, size, "%lld ", static_cast<long long>(a.value.v_long));
            return true;
        case atomtype_float:
        case atomtype_deffloat:
            // %f writes finite numbers with six decimals and without an exponent, which atoif
            // would refuse.
            std::snprintf(piece, size, "%f ", a.value.v_float);
            return true;
        case atomtype_sym:
            std::snprintf(piece, size, "%s ", a.value.v_sym ? a.value.v_sym->name : "");
            return true;
        case atomtype_semi:
            std::snprintf(piece, size, "; ");
            return true;
        case atomtype_comma:
            std::snprintf(piece, size, ", ");
            return true;
        case atomtype_dollar:
            std::snprintf(piece, size, "$ ");
            return true;
        case atomtype_none:
        case atomtype_defsym:
            return false;
        default:
            error("argstostr: wrong type %ld", static_cast<long>(a.type));
            return false;
    }
}

}  // namespace

void argstostr(long argc, const atom *argv, char *buffer, long size)
{
    if (size < 1 || !buffer) {
        error("argstostr: bad size");
        return;
    }
    buffer[0] = 0;
    if (!argv) argc = 0;
    size_t used = 0;
    const size_t room = static_cast<size_t>(size) - 1;
    std::string piece;
    for (long i = 0; i < argc; ++i) {
        char small[512];
        const atom &a = argv[i];
        const char *text = small;
        if (a.type == atomtype_sym && a.value.v_sym) {
            // Symbols may be longer than any fixed piece.
            piece.assign(a.value.v_sym->name);
            piece += ' ';
            text = piece.c_str();
        } else if (!atom_piece(a, small, sizeof small)) {
            continue;
        }
        const size_t length = std::strlen(text);
        // A piece that does not fit whole ends the work; the buffer keeps the complete pieces
        // before it.
        if (used + length > room) {
            error("expr: args truncated");
            return;
        }
        std::memcpy(buffer + used, text, length);
        used += length;
        buffer[used] = 0;
    }
}

// Returns 0 on success and 1 on failure. On failure the nodes and program x had stay in place, but
// input kinds may have been set, so the caller clears the inputs beforehand.
long ex_new(Expr *x, const char *text)
{
    Compiler c{x, text, text, {}};
    long count = 0;
    ex_node *tokens = ex_lex(c, &count);
    c.cursor = nullptr;
    if (!tokens) return 1;
    // One node per token is enough: brackets and commas leave none, other tokens at most one, and
    // the end token's place takes the end node.
    auto *nodes = static_cast<ex_node *>(std::calloc(static_cast<size_t>(count), sizeof(ex_node)));
    if (!nodes) {
        object_error(c.ob(), "out of memory");
        std::free(tokens);
        return 1;
    }
    ex_node *end = nullptr;
    // ex_parse relies on the group kinds and closer pointers, so it runs after the whole list has
    // been matched.
    if (ex_match(c, tokens, 0)) end = ex_parse(c, tokens, nodes, nullptr);
    // The nodes are copies, and groups and unresolved names are not among them, so nothing in them
    // points into tokens or the name list.
    std::free(tokens);
    if (!end) {
        std::free(nodes);
        return 1;
    }
    end->kind = K_END;
    end->v.i = 0;
    Program *program = program_build(x, nodes);
    if (!program) {
        std::free(nodes);
        return 1;
    }
    // The old nodes and program go after the new ones are complete; from here x owns both.
    ex_free(x);
    x->nodes = nodes;
    x->program = program;
    return 0;
}

void ex_free(Expr *x)
{
    // Clearing the pointers lets ex_new refill the object and keeps a later call from freeing the
    // same memory twice.
    std::free(x->nodes);
    x->nodes = nullptr;
    program_free(x->program);
    x->program = nullptr;
}

}  // namespace ruv::expr
