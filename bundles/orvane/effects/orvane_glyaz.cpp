// The stand-in code-generation interface: prepared shader descriptions in place of
// generated ones.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bundles/orvane/entry/tzl_glutil.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "tzl_glyaz.h"

// Takes the name of a prepared shader description, reads the matching .tzs file and hands its text
// to the owner's compiler in place of generating code. Setting a name compiles it at once, so the
// owner has to be set first. The owner is worked through messages: it supplies the compiler,
// resets its values, and is told to cache and compare parameters around the compile. The
// expression and code-export calls only report that they are not available.
struct _tzl_yaz_interface {
    void *owner = nullptr;
    symbol *yaz = nullptr;
    symbol *title = nullptr;
    symbol *exportfolder = nullptr;
    // 1 from the moment a non-empty name is set until a compile of it succeeds, which is how the
    // load learns of a failure.
    long dirty = 0;
    symbol *backend = nullptr;
    symbol *mode = nullptr;
    long planecount = 4;
    symbol *type = nullptr;
    long dimcount = 2;
    symbol *compiled = nullptr;  // the name last compiled
};

namespace {

// The largest description read.
constexpr std::streamsize kMaxDescription = 4 << 20;

symbol *empty()
{
    return gensym("");
}

// Names stored through here are non-null, which lets the compile read the first character of yaz
// without a null test.
symbol *or_empty(symbol *s)
{
    return s ? s : empty();
}

// A bare name only: no folder separators, no way up.
bool bare(const std::string &name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

// The description's text, or false when it cannot be found or read.
bool read_description(const std::string &file, std::string &text)
{
    // The longest name let through has 511 characters and fits the buffer with its terminator, so
    // it is not cut short.
    if (file.size() >= 512) return false;
    char name[512];
    std::snprintf(name, sizeof name, "%s", file.c_str());
    short path = 0;
    long type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0)) return false;
    char full[4096];
    if (path_toabsolutesystempath(path, name, full)) return false;
    // Opened at the end so that tellg gives the size; the seek back to 0 must come before the
    // read.
    std::ifstream in(full, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamsize size = in.tellg();
    if (size < 0 || size > kMaxDescription) return false;
    text.resize((size_t)size);
    in.seekg(0);
    return (bool)in.read(text.data(), size);
}

long not_available(tzl_yaz_interface *x, const char *what)
{
    tzl_gl_object_error(x ? x->owner : nullptr, "tzl.gl.pix: %s: not available", what);
    return TZL_ERR_GENERIC;
}

}  // namespace

extern "C" {

tzl_yaz_interface *tzl_yaz_interface_new(void)
{
    auto *x = new _tzl_yaz_interface;
    x->yaz = x->title = x->exportfolder = empty();
    x->type = gensym("char");
    return x;
}

void tzl_yaz_interface_free(tzl_yaz_interface *x)
{
    delete x;
}

void tzl_yaz_interface_set_owner(tzl_yaz_interface *x, void *owner)
{
    if (x) x->owner = owner;
}

void *tzl_yaz_interface_get_owner(tzl_yaz_interface *x)
{
    return x ? x->owner : nullptr;
}

symbol *tzl_yaz_interface_get_yaz(tzl_yaz_interface *x)
{
    return x ? x->yaz : empty();
}

// The compile's result is dropped here and dirty carries it instead. After a failure the name
// stays set, so a later compile can try it again. An empty name clears dirty and compiles nothing.
void tzl_yaz_interface_set_yaz(tzl_yaz_interface *x, symbol *name)
{
    if (!x) return;
    x->yaz = or_empty(name);
    x->dirty = *x->yaz->name ? 1 : 0;
    if (x->dirty) tzl_yaz_interface_compile(x);
}

symbol *tzl_yaz_interface_get_title(tzl_yaz_interface *x)
{
    return x ? x->title : empty();
}

void tzl_yaz_interface_set_title(tzl_yaz_interface *x, symbol *title)
{
    if (x) x->title = or_empty(title);
}

symbol *tzl_yaz_interface_get_exportfolder(tzl_yaz_interface *x)
{
    return x ? x->exportfolder : empty();
}

void tzl_yaz_interface_set_exportfolder(tzl_yaz_interface *x, symbol *folder)
{
    if (x) x->exportfolder = or_empty(folder);
}

long tzl_yaz_interface_get_dirty(tzl_yaz_interface *x)
{
    return x ? x->dirty : 0;
}

void *tzl_yaz_interface_get_patcher(tzl_yaz_interface *)
{
    return nullptr;
}

void tzl_yaz_interface_set_backend(tzl_yaz_interface *x, symbol *backend, symbol *mode)
{
    if (!x) return;
    x->backend = backend;
    x->mode = mode;
}

void tzl_yaz_interface_update_domain(tzl_yaz_interface *) {}

void tzl_yaz_interface_set_output(tzl_yaz_interface *x, long planecount, symbol *type, long dimcount)
{
    if (!x) return;
    x->planecount = planecount;
    x->type = type;
    x->dimcount = dimcount;
}

long tzl_yaz_interface_load(tzl_yaz_interface *x, long argc, atom *argv)
{
    if (!x || argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) return TZL_ERR_INVALID_PTR;
    tzl_yaz_interface_set_yaz(x, atom_getsym(argv));
    return x->dirty ? TZL_ERR_GENERIC : 0;
}

long tzl_yaz_interface_compile(tzl_yaz_interface *x)
{
    if (!x || !x->owner || !*x->yaz->name) return TZL_ERR_GENERIC;
    std::string file = x->yaz->name;
    // The name blur becomes blur.tzs, while blur.tzs is left alone.
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".tzs") != 0) file += ".tzs";
    std::string text;
    // The bare test comes first, so a name with a folder in it is refused before any lookup, with
    // the same error as a file that is not found.
    if (!bare(x->yaz->name) || !read_description(file, text)) {
        tzl_gl_object_error(x->owner, "tzl.gl.pix: can't find file %s", file.c_str());
        return TZL_ERR_GENERIC;
    }
    void *compiler = tzl_object_method(x->owner, gensym("compiler"), x->yaz);
    if (!compiler) return TZL_ERR_GENERIC;
    // Another description starts from its defaults; the same one read again keeps the
    // values the user set.
    if (x->compiled != x->yaz) tzl_object_method(x->owner, gensym("build_reset"));
    // Must precede the compile: afterwards the shader's former parameters can no longer be listed
    // for the comparison.
    tzl_object_method(x->owner, gensym("cache_params"));
    string *description = string_new(text.c_str());
    const long result = (long)(intptr_t)tzl_object_method(compiler, gensym("compile"), description);
    object_free(description);
    // Sent after a failed compile too, so the caching above is followed by a comparison whatever
    // the result.
    tzl_object_method(x->owner, gensym("compare_params"));
    // 0 means success. After a failure compiled keeps its former name, so trying the new one again
    // resets the values again.
    if (!result) {
        x->dirty = 0;
        x->compiled = x->yaz;
    }
    return result;
}

long tzl_yaz_interface_expr(tzl_yaz_interface *x, symbol *)
{
    return not_available(x, "expr");
}

long tzl_yaz_interface_exprcode(tzl_yaz_interface *x, long, atom *)
{
    return not_available(x, "exprcode");
}

long tzl_yaz_interface_exportcode(tzl_yaz_interface *x, long, atom *)
{
    return not_available(x, "exportcode");
}

long tzl_yaz_interface_fullcode(tzl_yaz_interface *x, long, atom *)
{
    return not_available(x, "full_source_code");
}

}  // extern "C"
