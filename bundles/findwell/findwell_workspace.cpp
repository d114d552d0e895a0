// The "nobox" class workspace: a stateless object through which the application reveals
// a file in the desktop's file manager and opens a file with its default application
// or a named one. Every message is a direct call with C arguments.
#include <cstdint>
#include <cstring>
#include <string>

#include "findwell.h"
#include "ruv/class.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace findwell {

namespace {

struct t_workspace {
    object ob;
};

ruvclass *s_workspace_class = nullptr;

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The file's absolute path; empty when the folder id is unknown or the path too long.
std::string absolute_path(short path, const char *name)
{
    char out[MAX_PATH_CHARS] = "";
    if (!name || path_toabsolutesystempath(path, name, out) != 0) return {};
    return out;
}

void start(t_workspace *x, const std::string &program, const std::string &argument)
{
    std::string why;
    if (!launch(program, argument, &why))
        object_error(&x->ob, "cannot start %s: %s", program.c_str(), why.c_str());
}

void *workspace_new()
{
    return s_workspace_class ? object_alloc(s_workspace_class) : nullptr;
}

void workspace_revealinfinder(t_workspace *x, short path, const char *name)
{
    if (!path) return;
    const std::string file = absolute_path(path, name);
    if (file.empty()) return;
    if (show_in_file_manager(file)) return;
    // Without a file manager on the bus, the folder holding the file is opened.
    const size_t slash = file.find_last_of('/');
    start(x, "xdg-open", slash == 0 ? "/" : slash == std::string::npos ? file : file.substr(0, slash));
}

void workspace_openfilewithapp(t_workspace *x, short path, const char *name, const char *app)
{
    const std::string file = absolute_path(path, name);
    if (file.empty()) return;
    start(x, app && *app ? app : "xdg-open", file);
}

void workspace_open(t_workspace *x, short path, const char *name, symbol *app)
{
    workspace_openfilewithapp(x, path, name, app && app->name ? app->name : nullptr);
}

void workspace_ezscript(t_workspace *x)
{
    object_post(&x->ob, "sorry, not implemented yet");
}

}  // namespace

void workspace_initclass()
{
    ruvclass *c = class_new("workspace", as_method(workspace_new), nullptr, sizeof(t_workspace), nullptr, 0);
    if (!c) return;
    class_addmethod(c, as_method(workspace_revealinfinder), "revealinfinder", atomtype_cant, 0);
    class_addmethod(c, as_method(workspace_openfilewithapp), "openfilewithapp", atomtype_cant, 0);
    class_addmethod(c, as_method(workspace_open), "open", atomtype_cant, 0);
    class_addmethod(c, as_method(workspace_ezscript), "ezscript", 0);
    class_register(gensym("nobox"), c);
    s_workspace_class = c;
}

}  // namespace findwell
