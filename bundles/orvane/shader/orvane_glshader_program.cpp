// The shader program: one program text of a shader with the identity, language, type,
// GL object and geometry settings the back ends need, and the parameters that belong
// to it; and the process-wide cache of program texts by program key.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "orvane_shader_symbols.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/hashtab.h"
#include "tzl_glattrs.h"
#include "tzl_glshader.h"

namespace {

// Builds and resets shader programs, manages their parameter lists, and keeps program texts in a
// table so that a later program with the same key can take over the text. Programs and cache
// entries are engine objects whose classes are registered once, at the latest on first use, and
// then held in the globals here. A program owns its source handle, its parameters and its cached
// text; a cache entry owns a separate copy of the text, so neither depends on the other's
// lifetime. Until tzl_gl_shader_cache_init has made the table, lookup and insert report an error.
t_tzl_class *g_program_class = nullptr;
t_tzl_class *g_entry_class = nullptr;
hashtab *g_cache = nullptr;

constexpr long kEmptySourceBytes = 16;

// The program owns both the array and the parameters in it. Slots can still be null here, for
// instance after tzl_gl_shader_program_param_init with make 0, and are passed on as they are.
void freeParams(tzl_gl_shader_program *x)
{
    if (x->params) {
        for (long i = 0; i < x->param_count; ++i) tzl_gl_shader_param_free(x->params[i]);
        std::free(x->params);
    }
    x->params = nullptr;
    x->param_count = 0;
}

void freeCachedText(tzl_gl_shader_program *x)
{
    std::free(x->cached_text);
    x->cached_text = nullptr;
    x->cached_length = 0;
}

// The handle stays locked from tzl_gl_shader_program_reset onwards, so it is unlocked before it is
// freed.
void freeSource(tzl_gl_shader_program *x)
{
    if (!x->source) return;
    sysmem_lockhandle(x->source, 0);
    sysmem_freehandle(x->source);
    x->source = nullptr;
}

// Like the two setters below, leaves the old value in place when no argument comes with the
// message.
long setVerticesOut(tzl_gl_shader_program *x, symbol *, long argc, atom *argv)
{
    if (argc > 0 && argv) x->vertices_out = atom_getlong(argv);
    return 0;
}

long setInputType(tzl_gl_shader_program *x, symbol *, long argc, atom *argv)
{
    if (argc > 0 && argv) x->input_type = atom_getsym(argv);
    return 0;
}

long setOutputType(tzl_gl_shader_program *x, symbol *, long argc, atom *argv)
{
    if (argc > 0 && argv) x->output_type = atom_getsym(argv);
    return 0;
}

// Registered as the class's free function, so it runs through tzl_object_free. It drops what the
// program owns, not the object itself.
void releaseProgram(tzl_gl_shader_program *x)
{
    freeSource(x);
    freeParams(x);
    freeCachedText(x);
}

// Objects the engine makes by class take the same path as direct calls, so they also start from a
// full reset.
void *programNew()
{
    return tzl_gl_shader_program_new();
}

void *entryNew()
{
    return g_entry_class ? tzl_object_alloc(g_entry_class) : nullptr;
}

// Copies text of length bytes with a terminating zero; null when memory runs out.
char *copyText(const char *text, long length)
{
    // The extra byte holds the terminator, so length 0 still gives a valid empty string. The
    // caller owns the result.
    auto *copy = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    return copy;
}

// The text length of a program's cached copy (its count includes the terminator).
long cachedTextLength(const tzl_gl_shader_program *x)
{
    // A text of 10 characters is stored with cached_length 11 and gives 10 here; no text gives 0.
    return x->cached_length > 0 ? x->cached_length - 1 : 0;
}

}  // namespace

extern "C" {

long tzl_gl_shader_program_init(void)
{
    // The global is set after registration, so repeated calls return at once and a failed attempt
    // can be tried again.
    if (g_program_class) return 0;
    const auto m = [](auto fn) { return reinterpret_cast<method>(fn); };
    t_tzl_class *c = tzl_class_new("tzl_gl_shader_program", m(programNew), m(releaseProgram),
                                   (long)sizeof(tzl_gl_shader_program), (long)TZL_NEW_POINTERS, 0L);
    if (!c) return TZL_SHADER_EROR;
    const tzl_gl_method_entry settings[] = {{m(setVerticesOut), "vertices_out"},
                                            {m(setInputType), "input_type"},
                                            {m(setOutputType), "output_type"}};
    tzl_gl_add_methods(c, settings, TZL_METHOD_PRIVATE);
    tzl_class_register(c);
    g_program_class = c;
    // The vocabulary the other files compare by identity.
    tzl_shader_syms();
    for (const char *word : {"points",
                             "lines",
                             "line_strip",
                             "triangles",
                             "triangle_strip",
                             "lines_adjacency",
                             "line_strip_adjacency",
                             "triangles_adjacency",
                             "triangle_strip_adjacency",
                             "arbvp1",
                             "arbfp1",
                             "vp20",
                             "fp20",
                             "vp30",
                             "fp30",
                             "vp40",
                             "fp40",
                             "gp4fp",
                             "gp4vp",
                             "gp4gp"})
        gensym(word);
    return 0;
}

tzl_gl_shader_program *tzl_gl_shader_program_new(void)
{
    if (!g_program_class && tzl_gl_shader_program_init()) return nullptr;
    auto *x = static_cast<tzl_gl_shader_program *>(tzl_object_alloc(g_program_class));
    if (!x) return nullptr;
    tzl_gl_shader_program_reset(x);
    // A missing source handle means that reset ran out of memory; the half-built object is freed
    // rather than handed out.
    if (!x->source) {
        tzl_object_free(x);
        return nullptr;
    }
    return x;
}

void tzl_gl_shader_program_free(tzl_gl_shader_program *x)
{
    // The class's free releases the text, the parameters and the cached copy.
    if (x) tzl_object_free(x);
}

long tzl_gl_shader_program_reset(tzl_gl_shader_program *x)
{
    if (!x) return TZL_SHADER_INVP;
    const auto &S = tzl_shader_syms();
    // Old contents go first, since the assignments below overwrite the pointers. On a newly
    // allocated object this relies on those pointers starting out null.
    freeSource(x);
    freeParams(x);
    freeCachedText(x);
    x->key = nullptr;
    x->name = S.none_name;
    x->source_file = S.none_name;
    x->from_object = 0;
    x->entry = S.main;
    x->source = sysmem_newhandleclear(kEmptySourceBytes);
    if (x->source) sysmem_lockhandle(x->source, 1);
    x->source_length = -1;
    x->instruction_count = 0;
    x->param_capacity = 0;
    x->language = S.unknown;
    x->profile = nullptr;
    x->type = S.unknown;
    x->target = 0;
    x->date = 0;
    x->gl_object = -1;
    // The other fields have their defaults even when the source could not be allocated.
    return x->source ? 0 : TZL_SHADER_INVP;
}

long tzl_gl_shader_program_param_init(tzl_gl_shader_program *x, long count, long make)
{
    if (!x) return TZL_SHADER_INVP;
    // Parameters from an earlier call are freed even when count is 0, which is then a valid way to
    // empty the list.
    freeParams(x);
    if (count <= 0) return 0;
    x->params = static_cast<tzl_gl_shader_param **>(std::calloc(static_cast<size_t>(count), sizeof(void *)));
    if (!x->params) return TZL_SHADER_INVP;
    // The count is set before any parameter is made. If making one fails, the zeroed slots and the
    // full count let a later freeParams clean up the partial list.
    x->param_count = count;
    if (!make) return 0;
    for (long i = 0; i < count; ++i) {
        x->params[i] = tzl_gl_shader_param_new(nullptr);
        if (!x->params[i]) return TZL_SHADER_INVP;
    }
    return 0;
}

long tzl_gl_shader_program_param_resize(tzl_gl_shader_program *x, long count)
{
    if (!x) return TZL_SHADER_INVP;
    auto **params =
        count > 0
            ? static_cast<tzl_gl_shader_param **>(std::calloc(static_cast<size_t>(count), sizeof(void *)))
            : nullptr;
    // The old list is still untouched here, so running out of memory changes nothing.
    if (count > 0 && !params) return TZL_SHADER_INVP;
    // Moves the pointers, not the parameters. Growing from 2 to 5 keeps slots 0 and 1 and leaves
    // slots 2 to 4 null for the caller to fill.
    for (long i = 0; i < count && i < x->param_count; ++i) params[i] = x->params[i];
    std::free(x->params);
    x->params = params;
    x->param_count = count > 0 ? count : 0;
    return 0;
}

tzl_gl_shader_param *tzl_gl_shader_program_get_param_by_name(tzl_gl_shader_program *x, symbol *name)
{
    if (!x || !name || name == tzl_shader_syms().empty) return nullptr;
    for (long i = 0; i < x->param_count; ++i) {
        tzl_gl_shader_param *p = x->params[i];
        // A null slot ends the search, so a parameter behind a gap is not found; lists have to be
        // filled from the front. Names are compared by symbol identity.
        if (!p) return nullptr;
        if (p->name == name) return p;
    }
    return nullptr;
}

// ---- the cache ----------------------------------------------------------------------

long tzl_gl_shader_cache_entry_init(void)
{
    if (g_entry_class) return 0;
    const auto m = [](auto fn) { return reinterpret_cast<method>(fn); };
    t_tzl_class *c =
        tzl_class_new("tzl_gl_shader_cache_entry", m(entryNew), m(tzl_gl_shader_cache_entry_destroy),
                      (long)sizeof(tzl_gl_shader_cache_entry), (long)TZL_NEW_POINTERS, 0L);
    if (!c) return TZL_SHADER_EROR;
    tzl_class_register(c);
    g_entry_class = c;
    return 0;
}

long tzl_gl_shader_cache_init(void)
{
    // The entry class comes first, so a table never exists without a class for its entries.
    if (const long err = tzl_gl_shader_cache_entry_init()) return err;
    if (g_cache) return 0;
    g_cache = hashtab_new(0);
    if (!g_cache) return TZL_SHADER_INVP;
    // Entries are freed here, with the engine, not by the table.
    hashtab_flags(g_cache, ELEMENT_KEEP);
    return 0;
}

long tzl_gl_shader_cache_size(void)
{
    return g_cache ? hashtab_getsize(g_cache) : 0;
}

long tzl_gl_shader_cache_lookup(tzl_gl_shader_program *program)
{
    if (!program || !g_cache || !program->key) return TZL_SHADER_EROR;
    void *found = nullptr;
    if (hashtab_lookup(g_cache, program->key, &found) || !found) return TZL_SHADER_EROR;
    auto *entry = static_cast<tzl_gl_shader_cache_entry *>(found);
    // An entry older than the program is stale. With program date 200 and entry date 150 the entry
    // is dropped and the lookup misses; with equal dates it hits.
    if (program->date > entry->date) {
        // Taken out of the table before it is freed, so the table never holds a dead pointer.
        hashtab_chuckkey(g_cache, program->key);
        tzl_gl_shader_cache_entry_free(entry);
        return TZL_SHADER_EROR;
    }
    char *copy = copyText(entry->text ? entry->text : "", entry->length);
    if (!copy) return TZL_SHADER_INVP;
    // The program's old text is given up once the new copy exists, so a failed copy leaves it
    // intact.
    freeCachedText(program);
    program->cached_text = copy;
    program->cached_length = entry->length + 1;
    program->date = entry->date;
    return 0;
}

long tzl_gl_shader_cache_insert(tzl_gl_shader_program *program)
{
    if (!program) return TZL_SHADER_EROR;
    // A hit means there is nothing to store, though the program's own text has then been replaced
    // by the cached one. A stale entry is removed by this same call, which clears the key for the
    // new one.
    if (tzl_gl_shader_cache_lookup(program) == 0) return 0;
    if (!program->cached_text || !g_cache || !program->key) return TZL_SHADER_EROR;
    tzl_gl_shader_cache_entry *entry = tzl_gl_shader_cache_entry_new(program);
    if (!entry) return TZL_SHADER_INVP;
    hashtab_store(g_cache, program->key, entry);
    return 0;
}

long tzl_gl_shader_cache_flush(void)
{
    if (!g_cache) return 0;
    long count = 0;
    symbol **keys = nullptr;
    // The keys are collected first, so removing entries does not disturb a walk over the table.
    // The table itself stays and can be filled again.
    if (hashtab_getkeys(g_cache, &count, &keys) == 0 && keys) {
        for (long i = 0; i < count; ++i) {
            void *entry = nullptr;
            if (hashtab_lookup(g_cache, keys[i], &entry) == 0 && entry) {
                hashtab_chuckkey(g_cache, keys[i]);
                tzl_gl_shader_cache_entry_free(static_cast<tzl_gl_shader_cache_entry *>(entry));
            }
        }
        sysmem_freeptr(keys);
    }
    return 0;
}

tzl_gl_shader_cache_entry *tzl_gl_shader_cache_entry_new(tzl_gl_shader_program *program)
{
    if (!g_entry_class && tzl_gl_shader_cache_entry_init()) return nullptr;
    auto *entry = static_cast<tzl_gl_shader_cache_entry *>(tzl_object_alloc(g_entry_class));
    if (!entry) return nullptr;
    if (tzl_gl_shader_cache_entry_create(entry, program)) {
        tzl_gl_shader_cache_entry_free(entry);
        return nullptr;
    }
    return entry;
}

long tzl_gl_shader_cache_entry_create(tzl_gl_shader_cache_entry *entry, tzl_gl_shader_program *program)
{
    // With no text to copy the entry is left as it was and the call still counts as a success.
    if (!entry || !program || !program->cached_text || cachedTextLength(program) <= 0) return 0;
    const long length = cachedTextLength(program);
    // Copying before freeing keeps the entry's old text if memory runs out. The length kept here
    // leaves out the terminator, unlike the program's cached_length.
    char *copy = copyText(program->cached_text, length);
    if (!copy) return TZL_SHADER_INVP;
    std::free(entry->text);
    entry->key = program->key;
    entry->source_file = program->source_file;
    entry->text = copy;
    entry->length = length;
    entry->date = program->date;
    return 0;
}

long tzl_gl_shader_cache_entry_reset(tzl_gl_shader_cache_entry *entry)
{
    if (!entry) return TZL_SHADER_INVP;
    std::free(entry->text);
    entry->text = nullptr;
    entry->key = nullptr;
    entry->source_file = nullptr;
    entry->length = 0;
    entry->date = 0;
    return 0;
}

long tzl_gl_shader_cache_entry_destroy(tzl_gl_shader_cache_entry *entry)
{
    // Serves as the class's free function: it releases the contents, while
    // tzl_gl_shader_cache_entry_free gives up the object as well.
    return tzl_gl_shader_cache_entry_reset(entry);
}

void tzl_gl_shader_cache_entry_free(tzl_gl_shader_cache_entry *entry)
{
    // The class's free releases the text.
    if (entry) tzl_object_free(entry);
}

}  // extern "C"
