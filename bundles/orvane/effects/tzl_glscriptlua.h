// The Lua texts the bundle carries (the material system's main script and its template
// modules, from material/lua/ when the bundle was built) and their registration with
// the Lua framework: each text becomes a module of its name that `require` finds; the
// modules of the generation chain the material system does not use are registered as
// modules that raise "not available".
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_SCRIPT_LUA_API __attribute__((visibility("default")))

typedef struct _tzl_gl_lua_text {
    const char *name;  // the file's name without ".lua"
    const char *text;
    unsigned long length;
} tzl_gl_lua_text;

// Every embedded text, in the order of their file names, ended by an entry without name.
extern const tzl_gl_lua_text tzl_gl_lua_texts[];

// Starts the Lua framework and registers the modules (once a process).
TZL_GL_SCRIPT_LUA_API long tzl_gl_script_lua_init(void);

// The embedded text of that name as lines without their ends, ended by a null entry (the
// form "dolisting" and "lua_module" take), kept for the life of the process; null when
// the bundle holds no such text.
TZL_GL_SCRIPT_LUA_API const char *const *tzl_gl_script_lua_lines(const char *name);

#ifdef __cplusplus
}
#endif
