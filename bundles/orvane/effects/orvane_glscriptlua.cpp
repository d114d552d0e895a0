// The embedded Lua texts as line arrays and as modules of the Lua framework.
//
// The modules the material system requires come first, in the order it reaches them,
// then those of the second generation chain, then any further text (the main script and
// the helpers the templates require). A module of either chain without a text is left
// out when it belongs to the material path (require then says it is not found) and made
// a module raising "not available" when it belongs to the second chain.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ruvlua/ruvlua.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysservices.h"
#include "tzl_glscriptlua.h"

namespace {

const char *const kMaterialModules[] = {"Language", "Program2", "Template", "codetemplate", "material_generator"};
const char *const kSecondChain[] = {"generator", "tzs",     "program",        "ast",
                                    "code",      "Serializer", "preprocessor", "tzmtl_language",
                                    "tzmtl_specification", "diagnostics"};
const char *const kNotAvailable[] = {"error(\"not available\", 0)", nullptr};

// One text split into lines: the storage and the null-terminated array pointing into it.
struct Lines {
    std::vector<std::string> lines;
    std::vector<const char *> pointers;
};

std::map<std::string, std::unique_ptr<Lines>> &split_texts()
{
    static std::map<std::string, std::unique_ptr<Lines>> texts;
    return texts;
}

const tzl_gl_lua_text *find_text(const char *name)
{
    for (const tzl_gl_lua_text *t = tzl_gl_lua_texts; t->name; ++t)
        if (std::strcmp(t->name, name) == 0) return t;
    return nullptr;
}

std::unique_ptr<Lines> split(const tzl_gl_lua_text &t)
{
    auto out = std::make_unique<Lines>();
    std::string line;
    for (unsigned long i = 0; i < t.length; ++i) {
        const char c = t.text[i];
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out->lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) out->lines.push_back(std::move(line));
    for (const std::string &l : out->lines) out->pointers.push_back(l.c_str());
    out->pointers.push_back(nullptr);
    return out;
}

// The modules made, kept until the program quits.
std::vector<void *> &modules()
{
    static std::vector<void *> made;
    return made;
}

bool g_registered = false;

void free_modules(void *)
{
    for (void *m : modules()) object_free(m);
    modules().clear();
    g_registered = false;
}

void register_module(const char *name, const char *const *lines)
{
    if (void *m = object_new(gensym("nobox"), gensym("lua_module"), gensym(name), lines)) modules().push_back(m);
}

bool listed(const char *name)
{
    for (const char *n : kMaterialModules)
        if (std::strcmp(n, name) == 0) return true;
    for (const char *n : kSecondChain)
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

}  // namespace

extern "C" {

const char *const *tzl_gl_script_lua_lines(const char *name)
{
    if (!name) return nullptr;
    auto &texts = split_texts();
    if (auto it = texts.find(name); it != texts.end()) return it->second->pointers.data();
    const tzl_gl_lua_text *t = find_text(name);
    if (!t) return nullptr;
    return (texts[name] = split(*t))->pointers.data();
}

long tzl_gl_script_lua_init(void)
{
    if (g_registered) return 0;
    g_registered = true;
    quittask_install(free_modules, nullptr);
    ruv_lua_init();
    for (const char *name : kMaterialModules)
        if (const char *const *lines = tzl_gl_script_lua_lines(name)) register_module(name, lines);
    for (const char *name : kSecondChain) {
        const char *const *lines = tzl_gl_script_lua_lines(name);
        register_module(name, lines ? lines : kNotAvailable);
    }
    for (const tzl_gl_lua_text *t = tzl_gl_lua_texts; t->name; ++t)
        if (!listed(t->name)) register_module(t->name, tzl_gl_script_lua_lines(t->name));
    return 0;
}

}  // extern "C"
