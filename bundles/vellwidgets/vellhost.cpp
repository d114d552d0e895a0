// The host tests and the text conversions of vellhost.h. No state but the two
// selectors; nothing is posted.
#include "bundles/vellwidgets/vellhost.h"

#include <cctype>
#include <cstring>

#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/strutils.h"
#include "ruv/sysmem.h"

namespace {

// A null object, a failed lookup and a null patcher all answer 0, so a caller can't tell "another
// host" from "no patcher". The patcher's own answer is reduced to 0 or 1.
long ask_patcher(object *x, symbol *question)
{
    object *patcher = nullptr;
    if (!x || object_obex_lookup(x, __vell_sym_P ? __vell_sym_P : gensym("#P"), &patcher) != 0 || !patcher)
        return 0;
    return object_method(patcher, question) ? 1 : 0;
}

char *new_text(size_t bytes)
{
    return static_cast<char *>(sysmem_newptr(static_cast<long>(bytes)));
}

}  // namespace

long is_host_vell(object *x)
{
    static symbol *const question = gensym("isinvell");
    return ask_patcher(x, question);
}

long is_host_ruvtilde(object *x)
{
    static symbol *const question = gensym("isinruvtilde");
    return ask_patcher(x, question);
}

char *vell_api_restring_tovell(char *text)
{
    if (!text) return nullptr;
    char *out = new_text(std::strlen(text) + 1);
    if (!out) return nullptr;
    char *o = out;
    for (const char *p = text; *p; ++p) {
        // Just the backslash is skipped; the next round copies the character after it. Other
        // backslashes stay, so a\,b\n becomes a,b\n.
        if (*p == '\\' && (p[1] == ';' || p[1] == ',')) continue;
        *o++ = *p;
    }
    *o = 0;
    // The argument is freed once the copy is complete, so after a null answer from a failed
    // allocation the caller still owns it.
    sysmem_freeptr(text);
    return out;
}

char *vell_api_restring_fromvell(const char *text)
{
    if (!text) return nullptr;
    static const char kQuot[] = "&quot;";
    size_t length = std::strlen(text);
    // Each &quot; shrinks from six characters to two. The next loop also counts the semicolon
    // inside it, so the block may be larger than needed: a,&quot; gives 8 - 4 + 2 = 6 characters
    // of room for the 5 written.
    for (const char *p = std::strstr(text, kQuot); p; p = std::strstr(p + 1, kQuot)) length -= 4;
    for (const char *p = text; *p; ++p)
        if (*p == ',' || *p == ';') ++length;
    char *out = new_text(length + 1);
    if (!out) return nullptr;
    char *o = out;
    for (const char *p = text; *p;) {
        if (*p == ',' || *p == ';') {
            *o++ = '\\';
            *o++ = *p++;
        } else if (!std::strncmp(p, kQuot, 6)) {
            *o++ = '\\';
            *o++ = '"';
            // The whole entity is consumed at its ampersand, so its semicolon never reaches the
            // branch above and gets no backslash.
            p += 6;
        } else {
            *o++ = *p++;
        }
    }
    *o = 0;
    return out;
}

long vell_api_enquote_string(const char *text, char **out)
{
    if (!out) return -1;
    *out = nullptr;
    if (!text) return -1;
    size_t quotes = 0;
    for (const char *p = text; *p; ++p)
        if (*p == '"') ++quotes;
    if (!quotes) return -1;
    // A quote grows from one character to six, hence five more for each: a"b" needs 4 + 1 + 10 =
    // 15 bytes.
    char *copy = new_text(std::strlen(text) + 1 + 5 * quotes);
    if (!copy) return -1;
    char *o = copy;
    for (const char *p = text; *p; ++p) {
        if (*p == '"') {
            std::memcpy(o, "&quot;", 6);
            o += 6;
        } else {
            *o++ = *p;
        }
    }
    *o = 0;
    *out = copy;
    return 0;
}

void vell_api_enquote_atoms(long argc, atom *argv, long *outc, atom **outv)
{
    // On bad arguments or a failed allocation the outputs are left untouched, so callers should
    // set them beforehand.
    if (argc <= 0 || !argv || !outc || !outv) return;
    auto *copy = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * argc));
    if (!copy) return;
    *outc = argc;
    for (long i = 0; i < argc; ++i) {
        copy[i] = argv[i];
        // The atom is copied before this test, so numbers and symbols without quotes pass through
        // unchanged.
        if (argv[i].type != atomtype_sym || !argv[i].value.v_sym) continue;
        char *quoted = nullptr;
        if (vell_api_enquote_string(argv[i].value.v_sym->name, &quoted) == 0 && quoted) {
            atom_setsym(copy + i, gensym(quoted));
            sysmem_freeptr(quoted);
        }
    }
    *outv = copy;
}

char *vell_api_unquote(const char *text)
{
    if (!text) return nullptr;
    char *out = new_text(std::strlen(text) + 1);
    if (!out) return nullptr;
    const char *p = text;
    if (*p == '"') ++p;
    char *o = out;
    while (*p) {
        // The character after a backslash is taken literally, whatever it is, so "a\"b" becomes
        // a"b and \n becomes a plain n. A lone backslash at the end is dropped.
        if (*p == '\\') {
            if (!p[1]) break;
            *o++ = p[1];
            p += 2;
        } else {
            *o++ = *p++;
        }
    }
    *o = 0;
    if (o > out && o[-1] == '"') o[-1] = 0;
    return out;
}

long vell_api_dictionary_fromstring(const char *text, dictionary **out, symbol **name)
{
    if (!text || text[0] != '"' || text[1] != '{') return -1;
    object *reader = static_cast<object *>(object_new(gensym("nobox"), gensym("jsonreader")));
    if (!reader) return -1;
    long result = -1;
    char *plain = vell_api_unquote(text);
    atom parsed{};
    if (plain && !object_method(reader, gensym("parse"), plain, &parsed)) {
        if (atomisdictionary(&parsed)) {
            symbol *local = nullptr;
            // The registration needs a place for the name even when the caller passes none.
            symbol **where = name ? name : &local;
            dictionary *d = dictobj_register(static_cast<dictionary *>(atom_getobj(&parsed)), where);
            if (d) {
                if (out) *out = d;
                result = 0;
            }
        } else if (parsed.type == atomtype_obj && parsed.value.v_obj) {
            // Valid JSON that isn't a dictionary may still yield an object, which has to be freed
            // here because nobody else receives it.
            object_free(parsed.value.v_obj);
        }
    }
    sysmem_freeptr(plain);
    object_free(reader);
    return result;
}

char *vell_api_firsttoken(const char *text, char *token)
{
    if (!text || !token) return nullptr;
    const bool quoted = text[0] == '"';
    const char *start = quoted ? text + 1 : text;
    const char *end = std::strchr(start, quoted ? '"' : ' ');
    if (!end) return nullptr;
    // The size includes the terminator: "ab c" d puts ab c into token and answers d.
    strncpy_zero(token, start, static_cast<long>(end - start) + 1);
    const char *rest = end + 1;
    while (*rest && std::isspace(static_cast<unsigned char>(*rest))) ++rest;
    return const_cast<char *>(rest);
}
