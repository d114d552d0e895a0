// The web view's page bridge: a page's "ruvmessage:" and "ruv:" links become atoms,
// split at every "/" that no backslash escapes, each part URL-decoded. "ruvmessage"
// parts leave the box's outlet; "ruv" parts are a message to the application object.
// A page search link instead reloads the page with the search added to its address.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "objects/internals_util.h"
#include "objects/ui/jweb_internal.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/jweb.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

constexpr size_t kPayloadBytes = 1023;
constexpr size_t kMaxAtoms = 1024;
constexpr size_t kUrlBytes = 2048;

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent escapes decoded and "+" read as a blank, as links carry their text.
std::string url_unescape(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The text as a link's address carries it: unreserved characters as they are, the rest
// as percent escapes of their UTF-8 bytes.
std::string url_escape(const char *s)
{
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p) {
        if (std::isalnum(*p) || std::strchr("-_.~", *p)) {
            out += static_cast<char>(*p);
        } else {
            out += '%';
            out += hex[*p >> 4];
            out += hex[*p & 15];
        }
    }
    return out;
}

// The payload's parts, or false when it is longer than the bridge takes.
bool split_payload(const char *text, std::vector<std::string> &parts)
{
    std::string token;
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '/' && i > 0 && text[i - 1] != '\\') {
            parts.push_back(token);
            token.clear();
            if (parts.size() > kMaxAtoms) return false;
        } else {
            token += c;
        }
    }
    const bool ends_with_separator = n > 1 && text[n - 1] == '/' && text[n - 2] != '\\';
    if (!ends_with_separator) parts.push_back(token);
    return parts.size() <= kMaxAtoms;
}

}  // namespace

long make_atom(atom *a, const char *text)
{
    if (!a) return 0;
    if (!text || !*text) {
        atom_setsym(a, gensym(""));
        return 0;
    }
    const size_t n = std::strlen(text);
    bool number = true, digit = false;
    int dots = 0;
    for (size_t i = 0; i < n && number; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '-' && i == 0)
            ;
        else if (c == '.' && ++dots == 1)
            ;
        else
            number = false;
    }
    // A number needs a digit: "-" and "." alone, and "-.", are words.
    if (!number || !digit) {
        atom_setsym(a, gensym(text));
        return 1;
    }
    if (dots)
        atom_setfloat(a, std::strtod(text, nullptr));
    else
        atom_setlong(a, std::strtoll(text, nullptr, 10));
    return 1;
}

void jweb_doruvmessage(void *outlet, const char *scheme, const char *payload)
{
    if (!scheme || !payload) return;
    if (std::strlen(payload) > kPayloadBytes) {
        error("jweb: a %s link of more than %zu bytes is ignored", scheme, kPayloadBytes);
        return;
    }
    std::vector<std::string> parts;
    if (!split_payload(payload, parts)) {
        error("jweb: a %s link of more than %zu parts is ignored", scheme, kMaxAtoms);
        return;
    }
    std::vector<atom> atoms(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) make_atom(&atoms[i], url_unescape(parts[i]).c_str());
    const long count = static_cast<long>(atoms.size());
    if (std::strcmp(scheme, "ruvmessage") == 0) {
        if (outlet)
            outlet_anything(static_cast<::outlet *>(outlet), gensym("ruvmessage"), count, atoms.data());
        return;
    }
    if (std::strcmp(scheme, "ruv") != 0 || atoms.empty()) return;
    object *app = static_cast<object *>(gensym("ruv")->thing);
    if (!app || object_isnogood(app)) return;
    symbol *selector = atom_gettype(&atoms[0]) == atomtype_sym ? atom_getsym(&atoms[0]) : gensym("");
    atom result;
    object_method_typed(app, selector, count - 1, atoms.data() + 1, &result);
}

void jweb_dorefwindowsearch(void *box, const char *url, const char *payload)
{
    if (!box || !url || !payload) return;
    char temp[MAX_PATH_CHARS] = "";
    path_topathname(path_tempfolder(), "", temp);
    std::string unique = symbol_unique()->name;
    for (char &c : unique)
        if (c >= '0' && c <= '9') c = static_cast<char>('a' + (c - '0'));
    const std::string filename = std::string(temp) + "/" + unique + ".json";
    const char *slash = std::strrchr(payload, '/');
    const std::string query = slash ? slash + 1 : payload;

    std::string current(url, strnlen(url, kUrlBytes - 1));
    if (size_t cut = current.find("?search_results"); cut != std::string::npos) current.resize(cut);
    const size_t scheme = current.find("file://");
    if (scheme == std::string::npos) return;
    const std::string path = current.substr(scheme + 7);
    const std::string folder = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    short folder_id = 0;
    char leaf[MAX_PATH_CHARS];
    if (folder.empty() || path_frompathname(folder.c_str(), &folder_id, leaf) != 0) {
        object_error(static_cast<object *>(box), "could not rewrite URL for search");
        return;
    }
    // The results file named from the page's folder.
    std::string relative = filename;
    if (filename.rfind(folder + "/", 0) == 0) relative = filename.substr(folder.size() + 1);
    std::string rewritten =
        current + "?search_results=" + url_escape(relative.c_str()) + "&query=" + url_escape(query.c_str());
    if (rewritten.size() >= kUrlBytes) return;
    atom a;
    atom_setsym(&a, gensym(rewritten.c_str()));
    typedmess(static_cast<object *>(box), gensym("read"), 1, &a);
}
