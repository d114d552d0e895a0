// Snippets: describing a selection ("snippetinfo"), saving it as a named snippet file
// in the user's snippet folder and indexing it, and the hooks through which the patcher
// model and the canvas reach this code.
#include "ruv/snippet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "browser/search/ruvdb_worker.h"
#include "patcher/document/jpatcher_hooks.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/collection.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/ruvdb.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// gensym answers one shared symbol per spelling, which is why the name space tests below can
// compare pointers.
symbol *S(const char *s)
{
    return gensym(s);
}

// The given boxes when count is above zero and boxes isn't null, otherwise the whole patcher in
// its own object order. A count of 0 therefore stands for the whole patcher, not for an empty set.
std::vector<object *> boxes_of(object *patcher, long count, object **boxes)
{
    std::vector<object *> out;
    if (count > 0 && boxes) {
        out.assign(boxes, boxes + count);
        return out;
    }
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) out.push_back(b);
    return out;
}

bool has_prefix(const std::string &s, const char *p)
{
    return s.rfind(p, 0) == 0;
}

std::string join(const std::vector<std::string> &parts)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
    return out;
}

// Builds the list in the fixed order of the tests below, each tag at most once however many boxes
// earn it. If the objects themselves add nothing, the classes "js" and "dac~" give "javascript,
// audio" in whichever order they were met.
std::string tags_of(const std::vector<object *> &objects, const std::vector<std::string> &classes, symbol *ns)
{
    const auto any_class = [&](auto test) { return std::any_of(classes.begin(), classes.end(), test); };
    const auto any_object = [&](auto test) { return std::any_of(objects.begin(), objects.end(), test); };
    std::vector<std::string> tags;
    if (any_object(
            [](object *o) { return zgetfn(o, S("inportdeleted")) || zgetfn(o, S("outportdeleted")); }) ||
        any_class([](const std::string &c) { return c.find("midi") != std::string::npos; }))
        tags.emplace_back("midi");
    if (any_class([](const std::string &c) { return has_prefix(c, "js"); })) tags.emplace_back("javascript");
    if (any_class([](const std::string &c) { return has_prefix(c, "rvj"); })) tags.emplace_back("java");
    if (any_class([](const std::string &c) { return c.find('~') != std::string::npos; }))
        tags.emplace_back("audio");
    // The "tzl.gl." classes share the "tzl." prefix, so they are taken out here: "tzl.gl.mesh"
    // alone gives opengl without video, and "tzl.matrix" beside it gives both.
    if (any_class([](const std::string &c) { return has_prefix(c, "tzl.") && !has_prefix(c, "tzl.gl."); }))
        tags.emplace_back("video");
    if (any_class([](const std::string &c) { return has_prefix(c, "tzl.gl."); })) tags.emplace_back("opengl");
    if (any_class([](const std::string &c) { return has_prefix(c, "vell."); })) tags.emplace_back("r4v");
    if (any_object([](object *o) { return object_attr_get(o, S("yaz")) != nullptr; }))
        tags.emplace_back("yaz");
    if (ns == S("dsp.yaz")) tags.emplace_back("yazaudio");
    if (ns == S("tzl.yaz")) tags.emplace_back("yaztazzle");
    if (ns == S("kesta")) tags.emplace_back("kesta");
    return join(tags);
}

// Consumes the surface: it is destroyed here on both paths, so a caller mustn't touch s
// afterwards. The text is copied by its length and then freed; if none comes back the result is
// empty, which picture_of takes as a failure.
std::string surface_text(t_jsurface *s)
{
    std::string out;
    char *text = nullptr;
    long length = 0;
    jgraphics_write_image_surface_to_base64(s, JGRAPHICS_FILEDATA_PNG, &text, &length);
    if (text) {
        out.assign(text, static_cast<size_t>(length));
        sysmem_freeptr(text);
    }
    jgraphics_surface_destroy(s);
    return out;
}

// A blank 256 by 256 picture for a snippet whose boxes can't be drawn.
std::string placeholder_picture()
{
    static const std::string picture = [] {
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 256, 256);
        return s ? surface_text(s) : std::string();
    }();
    return picture;
}

// Falls back to the placeholder at three points: no view or no boxes, no surface from the view, or
// a surface that gives no text.
std::string picture_of(object *view, const std::vector<object *> &boxes)
{
    if (!view || boxes.empty()) return placeholder_picture();
    std::vector<atom> av(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(&av[i], boxes[i]);
    rect none{0, 0, 0, 0};
    t_jsurface *s =
        patcherview_getexportimagesurface_ex(view, 72, static_cast<long>(av.size()), av.data(), 0, 0, none);
    std::string out = s ? surface_text(s) : std::string();
    return out.empty() ? placeholder_picture() : out;
}

// Answers the folder's path id, or 0 when there is none. A failed lookup creates "snippets" and
// looks again. The error code keeps create_directories from throwing; if it fails, the second
// lookup decides the answer.
short user_snippet_folder()
{
    if (short folder = snippet_getuserfolder()) return folder;
    char product[MAX_PATH_CHARS];
    if (path_standardfolder(PATH_FOLDER_USERPRODUCT, product) != 0) return 0;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(product) / "snippets", ec);
    return snippet_getuserfolder();
}

std::vector<object *> selection_of(object *view, object *patcher)
{
    std::vector<object *> out;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (patcherview_isboxselected(view, b)) out.push_back(b);
    return out;
}

// Answers 0, or -1 at the first step that fails, and sets *snippetid only on success. The file has
// to be on disk before it is indexed, and indexed before its id can be looked up, so a -1 can also
// come after the file was written.
long save_snippet(object *view, const char *name, long, long *snippetid)
{
    object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    if (!patcher || !name) return -1;
    if (!collection_nameisvalid(name)) {
        error("snippet: the name %s can't be a file name", name);
        return -1;
    }
    std::vector<object *> boxes = selection_of(view, patcher);
    auto *controller = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher));
    if (boxes.empty() || !controller) return -1;
    std::vector<atom> av(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(&av[i], boxes[i]);
    dictionary *contents = nullptr;
    if (jpatchercontroller_copytodictionary(controller, static_cast<long>(av.size()), av.data(), &contents) !=
            0 ||
        !contents)
        return -1;
    // The name goes in first because jpatcher_getsnippetinfo makes up a name for an info that has
    // none.
    dictionary *info = dictionary_new();
    dictionary_appendstring(info, S("name"), name);
    jpatcher_getsnippetinfo(patcher, view, info, static_cast<long>(boxes.size()), boxes.data());
    dictionary_appenddictionary(contents, S("snippetinfo"), reinterpret_cast<object *>(info));
    // The file nests as "patcher", then "snippetinfo", the two keys jpatcher_wantsdrag_snippet
    // follows to find the type when the file is dragged.
    dictionary *document = dictionary_new();
    dictionary_appenddictionary(document, S("patcher"), reinterpret_cast<object *>(contents));
    const short folder = user_snippet_folder();
    const std::string file = std::string(name) + ".ruvsnip";
    const long status = folder ? dictionary_write(document, file.c_str(), folder) : -1;
    object_free(document);
    char full[MAX_PATH_CHARS];
    if (status != 0 || path_topathname(folder, file.c_str(), full) != 0) return -1;
    // The file is read into the index here rather than on its worker, which may be in
    // the middle of a whole reading of the search path: the id is wanted now.
    if (ruv_index::read_file_now(full) != 0) return -1;
    const long id = snippet_file_to_dbid(file.c_str(), folder);
    if (!id) return -1;
    if (snippetid) *snippetid = id;
    return 0;
}

// Runs while the program's static objects are initialized, so the hooks need no call from start-up
// code. The value itself is not read, hence maybe_unused.
[[maybe_unused]] const bool g_installed = [] {
    PatcherHooks &hooks = patcher_hooks();
    hooks.snippet_wantsdrag = jpatcher_wantsdrag_snippet;
    hooks.snippet_wantsurl = jpatcher_wantsdrag_url;
    hooks.snippet_drop = [](object *patcher, object *drag, long index, object *view) {
        jpatcher_snippet_drop(patcher, drag, index, view,
                              jdrag_getitemstring(reinterpret_cast<jdrag *>(drag), index, 0, 0));
    };
    hooks.snippet_dropurl = jpatcher_drag_url;
    hooks.snippet_save = save_snippet;
    return true;
}();

}  // namespace

// Answers 0 in every case. A "name", "tags" or "description" the caller has set is kept, while
// "objects" and "image" are worked out afresh, which is why they are deleted before they are
// appended.
long jpatcher_getsnippetinfo(object *patcher, object *view, dictionary *info, long count, object **given)
{
    if (!patcher || !info) return 0;
    if (!view) view = jpatcher_get_firstview(patcher);
    const std::vector<object *> boxes = boxes_of(patcher, count, given);
    // Named after the top patcher, by its file name if it has one and its title otherwise, so a
    // selection in a subpatcher still names the document. A long name is cut to fit the buffer.
    if (!dictionary_hasentry(info, S("name"))) {
        object *top = jpatcher_get_toppatcher(patcher);
        symbol *file = top ? jpatcher_get_filename(top) : nullptr;
        symbol *title = top ? jpatcher_get_name(top) : nullptr;
        const char *from = file && *file->name ? file->name : title && *title->name ? title->name : nullptr;
        char name[512];
        if (from)
            std::snprintf(name, sizeof name, "Untitled Snippet (from %s)", from);
        else
            std::snprintf(name, sizeof name, "untitled patcher");
        dictionary_appendstring(info, S("name"), name);
    }
    symbol *ns = object_attr_getsym(patcher, S("classnamespace"));
    // accepts_type compares these types on a drop: "dsp.yaz" gives "yazaudio". The "box" name
    // space has no type, so an old one is removed; an unknown name space is reported and leaves
    // the entry as it was.
    if (ns == S("dsp.yaz") || ns == S("tzl.yaz") || ns == S("kesta")) {
        dictionary_deleteentry(info, S("type"));
        dictionary_appendstring(info, S("type"),
                                ns == S("dsp.yaz")   ? "yazaudio"
                                : ns == S("tzl.yaz") ? "yaztazzle"
                                                     : "kesta");
    } else if (ns == S("box")) {
        dictionary_deleteentry(info, S("type"));
    } else {
        error("unknown class name space %s", ns ? ns->name : "");
    }
    std::vector<std::string> classes;
    std::vector<object *> objects;
    // The bounds of the patching rectangles. The first box sets all four sides, or these zeros
    // would stretch the bounds back to the origin. Boxes spanning x 10 to 60 and 40 to 100 give
    // left 10 and right 100, a width of 90.
    double left = 0, top = 0, right = 0, bottom = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        rect r{};
        jbox_get_patching_rect(boxes[i], &r);
        left = i ? std::min(left, r.x) : r.x;
        top = i ? std::min(top, r.y) : r.y;
        right = i ? std::max(right, r.x + r.width) : r.x + r.width;
        bottom = i ? std::max(bottom, r.y + r.height) : r.y + r.height;
        object *o = jbox_get_object(boxes[i]);
        symbol *c = o ? object_classname(o) : nullptr;
        // A box without an object or class name adds nothing to the lists, but it has already
        // widened the bounds and it counts in the description.
        if (!c || !*c->name) continue;
        objects.push_back(o);
        if (std::find(classes.begin(), classes.end(), c->name) == classes.end())
            classes.emplace_back(c->name);
    }
    dictionary_deleteentry(info, S("objects"));
    dictionary_appendstring(info, S("objects"), join(classes).c_str());
    if (!dictionary_hasentry(info, S("tags")))
        dictionary_appendstring(info, S("tags"), tags_of(objects, classes, ns).c_str());
    if (!dictionary_hasentry(info, S("description"))) {
        char text[256];
        const long n = static_cast<long>(boxes.size());
        // The casts drop fractions: a width of 90.7 and a height of 22 around one box read "90 x
        // 22, containing 1 object".
        std::snprintf(text, sizeof text, "%d x %d, containing %ld %s", static_cast<int>(right - left),
                      static_cast<int>(bottom - top), n, n == 1 ? "object" : "objects");
        dictionary_appendstring(info, S("description"), text);
    }
    dictionary_deleteentry(info, S("image"));
    dictionary_appendstring(info, S("image"), picture_of(view, boxes).c_str());
    return 0;
}

void snippet_init(void) {}
