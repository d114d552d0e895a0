// The web view's library (WebKitGTK and the component over it) is opened when the
// first web view is to be made, and only with a display: runs without windows, and
// programs that never show a page, do not load the web engine.
#include <dlfcn.h>

#include <string>

#include "graphics/jgraphics/desktop.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/post.h"

namespace {

constexpr const char *kLibrary = "libruvwebkit.so";

void *(*g_loader)(object *, object *) = nullptr;

// Beside libruv itself.
std::string library_path()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&library_path), &info) && info.dli_fname) {
        std::string self = info.dli_fname;
        const size_t slash = self.rfind('/');
        if (slash != std::string::npos) return self.substr(0, slash + 1) + kLibrary;
    }
    return kLibrary;
}

void *load_and_make(object *box, object *view)
{
    if (!ruv_platform_hasdisplay()) return nullptr;
    static void (*install)() = nullptr;
    if (!install) {
        void *handle = dlopen(library_path().c_str(), RTLD_NOW | RTLD_LOCAL);
        install = handle ? reinterpret_cast<void (*)()>(dlsym(handle, "ruvwebkit_install")) : nullptr;
        if (!install) {
            error("jweb: the web view library could not be opened: %s", dlerror());
            if (handle) dlclose(handle);
            return nullptr;
        }
    }
    // The library's part of the table, filled in again should anything have reset it.
    install();
    UiBoxFaces &faces = ui_box_faces();
    return faces.web_new && faces.web_new != g_loader ? faces.web_new(box, view) : nullptr;
}

[[maybe_unused]] const bool g_loader_installed = [] {
    g_loader = load_and_make;
    ui_box_faces().web_new = load_and_make;
    return true;
}();

}  // namespace
