// The browser backend's actions: a page asks the application to open, copy or delete
// snippets, open help and reference pages, change collections, and remove, open,
// reveal or tag files. The server thread only parses the request; the work is queued
// for the main thread, where the browser communicator hears of it (or the backend
// does it itself), and the page hears of the outcome through a push, never a reply.
#include <cstdio>
#include <cstring>
#include <string>

#include "bundles/pelloran/pelloran.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/collection.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

namespace pelloran {

namespace {

// Each selector function here parses its payload, passes the result on and answers false, so
// nothing is written back to the requester. Most work goes through `queue_dictionary` or
// `defer_to_communicator` and reaches the browser communicator as a typed message. Collection
// updates and reveals are queued with `defer_low` and run here, in `change_collections` and
// `reveal`. A parsed object has one owner at a time: the selector function, then the queued atom,
// then whoever runs the queued call and frees it. The constant bounds the joined path that
// `reveal` accepts.
constexpr size_t kMaxRevealBytes = 2047;

// The text parsed as JSON when it is of that class (the caller owns it), else null
// with any other outcome freed.
object *parsed_as(const std::string &text, const char *classname)
{
    if (text.empty()) return nullptr;
    Json json = parse_json(text.c_str());
    // On a match the object passes to the caller. An array where a dictionary was wanted is freed
    // on the next line and counts as no input.
    if (json.value && is_class(json.value, classname)) return json.value;
    if (json.value) object_free(json.value);
    return nullptr;
}

// Takes over `d`: the deferred call frees every object atom once the message is sent, so the
// caller must neither use nor free `d` afterwards.
void queue_dictionary(t_pelloran *owner, const char *selector, dictionary *d)
{
    atom a;
    atom_setobj(&a, d);
    defer_to_communicator(owner, S(selector), 1, &a);
}

// Serves all five snippet selectors: `r.selector` becomes the message name, which is how the
// communicator tells them apart. The queued call is owned by the docs instance, whichever instance
// received the request.
bool snippet_action(Request &r)
{
    if (auto *d = reinterpret_cast<dictionary *>(parsed_as(r.payload ? r.payload : "", "dictionary")))
        queue_dictionary(bound_instance("##pelloran_docs##"), r.selector, d);
    return false;
}

// The whole payload, blanks included, becomes a single symbol; there is no request id to split
// off.
bool open_helpfile(Request &r)
{
    if (!r.payload || !*r.payload) return false;
    atom a;
    atom_setsym(&a, S(r.payload));
    defer_to_communicator(r.instance, S("openhelp"), 1, &a);
    return false;
}

bool open_documentation(Request &r)
{
    if (!r.payload || !*r.payload) return false;
    atom a[2];
    atom_setsym(a, S(r.payload));
    atom_setsym(a + 1, S("reference"));
    defer_to_communicator(r.instance, S("showdoc"), 2, a);
    return false;
}

// {"id": request id, ["browsertype": text,] "filelist": the array}
bool file_list_action(Request &r, const char *message, bool with_browsertype)
{
    // A payload of `7 [{"path": "/a"}]` gives the id "7" and the remainder ` [{"path": "/a"}]`.
    // Only the first line counts, so the JSON must not contain a line break.
    const RequestId rid = parse_request_id(r.payload);
    object *files = parsed_as(rid.remainder, "atomarray");
    if (!files) return false;
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, S("id"), rid.id.c_str());
    if (with_browsertype) dictionary_appendstring(d, S("browsertype"), browsertype(r.instance));
    // From here the array belongs to `d` and is freed along with it, so it is not freed
    // separately.
    dictionary_appendatomarray(d, S("filelist"), files);
    queue_dictionary(r.instance, message, d);
    return false;
}

bool files_removed(Request &r)
{
    return file_list_action(r, "removefiles", false);
}

bool open_files(Request &r)
{
    return file_list_action(r, "openfiles", true);
}

// Unlike `file_list_action`, this sends the page's own dictionary on, with the id and browser type
// added to it, instead of wrapping it in a new one.
bool tag_files(Request &r)
{
    const RequestId rid = parse_request_id(r.payload);
    auto *d = reinterpret_cast<dictionary *>(parsed_as(rid.remainder, "dictionary"));
    if (!d) return false;
    dictionary_appendstring(d, S("id"), rid.id.c_str());
    dictionary_appendstring(d, S("browsertype"), browsertype(r.instance));
    queue_dictionary(r.instance, "tagfiles", d);
    return false;
}

// ---- done here, on the main thread -------------------------------------------------------

void free_object_atoms(long argc, atom *argv)
{
    for (long i = 0; i < argc; ++i)
        if (atom_gettype(argv + i) == atomtype_obj && atom_getobj(argv + i))
            object_free(atom_getobj(argv + i));
}

// The text still belongs to the dictionary, so it may be used only while `d` is alive. A missing
// entry or one that is not text gives null.
const char *text_entry(dictionary *d, const char *key)
{
    const char *text = nullptr;
    if (!dictionary_entryisstring(d, S(key)) || dictionary_getstring(d, S(key), &text) != 0) return nullptr;
    return text;
}

// Runs on the main thread. The deletion comes before the update, so that a collection delivered
// under the target's name is not removed again. The page gets its dictionary back as the push,
// even when it held no "collections".
void change_collections(t_pelloran *x, symbol *, long argc, atom *argv)
{
    auto *d = argc == 1 ? static_cast<dictionary *>(atom_getobj(argv)) : nullptr;
    if (d) {
        const char *action = text_entry(d, "action");
        const char *target = text_entry(d, "target");
        if (action && target && (!std::strcmp(action, "delete") || !std::strcmp(action, "rename")))
            collection_deletenamed(target);
        object *collections = nullptr;
        if (dictionary_getdictionary(d, S("collections"), &collections) == 0 && collections) {
            dictionary *wrapper = dictionary_new();
            atom one;
            // The array frees its children, so it gets a clone; the original stays part of `d`,
            // which is still pushed and freed below.
            atom_setobj(&one, dictionary_clone(reinterpret_cast<dictionary *>(collections)));
            atomarray *list = atomarray_new(1, &one);
            atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
            dictionary_appendatomarray(wrapper, S("collections"), reinterpret_cast<object *>(list));
            collection_updatefromdictionary(wrapper);
            object_free(wrapper);
        }
        push(x, "collections_update", d);
    }
    // Must come last: `action`, `target` and `collections` all point into `d`.
    free_object_atoms(argc, argv);
}

bool collections_update(Request &r)
{
    if (!r.payload || !*r.payload) return false;
    const RequestId rid = parse_request_id(r.payload);
    auto *d = reinterpret_cast<dictionary *>(parsed_as(rid.remainder, "dictionary"));
    if (!d) return false;
    dictionary_appendstring(d, S("id"), rid.id.c_str());
    atom a;
    atom_setobj(&a, d);
    // Once queued, the dictionary is freed by `change_collections`; when queuing fails nobody else
    // will free it, so it is freed here.
    if (!defer_low(r.instance, M(change_collections), S("collections_update"), 1, &a)) object_free(d);
    return false;
}

// Entries are handled one by one: one that is no dictionary, lacks a text or has an unusable path
// is skipped and the rest still run. The folder "/a/b" and the filename "c.txt" are joined to
// "/a/b/c.txt", then split by the kernel into a path number and a name.
void reveal(t_pelloran *, symbol *, long argc, atom *argv)
{
    auto *files = argc == 1 ? static_cast<atomarray *>(atom_getobj(argv)) : nullptr;
    long count = 0;
    atom *items = nullptr;
    if (files && atomarray_getatoms(files, &count, &items) == 0) {
        for (long i = 0; i < count; ++i) {
            auto *o = static_cast<object *>(atom_gettype(items + i) == atomtype_obj ? atom_getobj(items + i)
                                                                                    : nullptr);
            if (!is_class(o, "dictionary")) continue;
            auto *d = reinterpret_cast<dictionary *>(o);
            const char *filename = text_entry(d, "filename");
            const char *folder = text_entry(d, "path");
            if (!filename || !folder) continue;
            const std::string full = std::string(folder) + "/" + filename;
            short path = 0;
            char name[MAX_PATH_CHARS] = {};
            if (full.size() > kMaxRevealBytes || path_frompathname(full.c_str(), &path, name) != 0) continue;
            // The workspace object exists only to receive this one message and is freed before the
            // next file.
            object *workspace = static_cast<object *>(object_new(S("nobox"), S("workspace")));
            if (!workspace) continue;
            object_method(workspace, S("revealinfinder"),
                          reinterpret_cast<void *>(static_cast<intptr_t>(path)), name);
            object_free(workspace);
        }
    }
    free_object_atoms(argc, argv);
}

bool reveal_files(Request &r)
{
    object *files = parsed_as(r.payload ? r.payload : "", "atomarray");
    if (!files) return false;
    atom a;
    atom_setobj(&a, files);
    if (!defer_low(r.instance, M(reveal), S("reveal_files"), 1, &a)) object_free(files);
    return false;
}

}  // namespace

// Each registration is a static object whose constructor fills the selector table at load time.
// Its variable name is built from the line number, so two registrations cannot share a line.
PELLORAN_SELECTOR("snippet_edit", snippet_action);
PELLORAN_SELECTOR("snippet_open", snippet_action);
PELLORAN_SELECTOR("snippet_copy", snippet_action);
PELLORAN_SELECTOR("snippet_duplicate", snippet_action);
PELLORAN_SELECTOR("snippet_delete", snippet_action);
PELLORAN_SELECTOR("open_helpfile", open_helpfile);
PELLORAN_SELECTOR("open_documentation", open_documentation);
PELLORAN_SELECTOR("collections_update", collections_update);
PELLORAN_SELECTOR("files_removed", files_removed);
PELLORAN_SELECTOR("open_files", open_files);
PELLORAN_SELECTOR("reveal_files", reveal_files);
PELLORAN_SELECTOR("tag_files", tag_files);

}  // namespace pelloran
