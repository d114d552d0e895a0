// The text form of an atom list that attributes, the inspector and console
// messages show: numbers in a chosen precision, symbols quoted and escaped as
// asked, objects by their own text or class name.
#include <cstdio>
#include <cstring>
#include <string>

#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

void append_float(std::string &out, double v, long flags)
{
    const char *format = (flags & ATOM_GETTEXT_NUM_HI_RES)   ? "%.12f"
                         : (flags & ATOM_GETTEXT_NUM_LO_RES) ? "%.2f"
                                                             : "%f";
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, v);
    std::string text(buffer);
    if (!(flags & ATOM_GETTEXT_FORCE_ZEROS)) {
        while (text.size() > 1 && text.back() == '0') text.pop_back();
    }
    out += text;
}

// A symbol's name (after `prefix`, which is never escaped) with the quoting the
// flags ask for.
void append_name(std::string &out, const char *prefix, const char *name, long flags)
{
    const bool force = (flags & ATOM_GETTEXT_SYM_FORCE_QUOTE) != 0;
    if (!force && (flags & ATOM_GETTEXT_SYM_NO_QUOTE)) {
        out += prefix;
        out += name;
        return;
    }
    const bool quote = force || std::strchr(name, ' ') != nullptr;
    if (quote) out += '"';
    out += prefix;
    for (const char *p = name; *p; ++p) {
        const char c = *p;
        const bool special = c == '"' || c == '\\' || (!quote && (c == ',' || c == ';' || c == '$'));
        if (special) out += '\\';
        out += c;
    }
    if (quote) out += '"';
}

void append_object(std::string &out, void *obj)
{
    if (object_isnogood(obj)) {
        out += "<nogood_object>";
        return;
    }
    static symbol *s_getvaluetext = gensym("getvaluetext");
    long size = 0;
    char *text = nullptr;
    object_method(obj, s_getvaluetext, &size, &text);
    if (text) {
        out += text;
        sysmem_freeptr(text);
        return;
    }
    symbol *name = object_classname(obj);
    out += name && name->name ? name->name : "";
}

void append_atom(std::string &out, const atom &a, long flags)
{
    char buffer[64];
    switch (a.type) {
        case atomtype_long:
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(a.value.v_long));
            out += buffer;
            break;
        case atomtype_float:
            append_float(out, a.value.v_float, flags);
            break;
        case atomtype_dollar:
            std::snprintf(buffer, sizeof buffer, "$%lld", static_cast<long long>(a.value.v_long));
            out += buffer;
            break;
        case atomtype_semi:
            out += ';';
            break;
        case atomtype_comma:
            out += ',';
            break;
        case atomtype_sym:
            if (!a.value.v_sym || !a.value.v_sym->name)
                out += "<unknown>";
            else
                append_name(out, "", a.value.v_sym->name, flags);
            break;
        case atomtype_dollsym:
            if (!a.value.v_sym || !a.value.v_sym->name)
                out += "<unknown>";
            else
                append_name(out, "$", a.value.v_sym->name, flags);
            break;
        case atomtype_obj:
            append_object(out, a.value.v_obj);
            break;
        default:
            out += "<unknown>";
            break;
    }
}

// Hands the text to the caller: into the caller's buffer when it gave one (cut
// to fit), else into a new block of exactly the text plus its zero.
ruv_err deliver(const std::string &text, long *textsize, char **out, long reported_size)
{
    if (*out && *textsize > 0) {
        const size_t room = static_cast<size_t>(*textsize) - 1;
        const size_t n = text.size() < room ? text.size() : room;
        std::memcpy(*out, text.data(), n);
        (*out)[n] = '\0';
        return RUV_ERR_NONE;
    }
    const long size = static_cast<long>(text.size()) + 1;
    char *block = static_cast<char *>(sysmem_newptr(size));
    if (!block) return RUV_ERR_GENERIC;
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    *out = block;
    *textsize = reported_size < 0 ? size : reported_size;
    return RUV_ERR_NONE;
}

}  // namespace

ruv_err atom_gettext(long count, atom *values, long *textsize, char **text, long flags)
{
    if (!textsize || !text || count < 0) return RUV_ERR_GENERIC;
    // An empty list reports size 0 for the one-byte block it may allocate.
    if (count == 0) return deliver(std::string(), textsize, text, 0);
    if (!values) return RUV_ERR_GENERIC;
    const char *separator = (flags & ATOM_GETTEXT_COMMA_DELIM) ? ", " : " ";
    std::string out;
    for (long i = 0; i < count; ++i) {
        append_atom(out, values[i], flags);
        if (i + 1 < count && values[i + 1].type != atomtype_comma) out += separator;
    }
    return deliver(out, textsize, text, -1);
}
