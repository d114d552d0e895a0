// Saving a patcher: its document text (the dictionary form as JSON), the file type it
// is saved with, and the save itself, which writes a private temporary file beside
// the document and renames it over the old one only when every byte is on the disk,
// so that a failed or interrupted save leaves the old document whole. A successful
// save records the serial numbers the document is clean at and tells the savebang
// objects of the saved tree. "write" saves to the document's own file, "writeas" to one
// the save dialog names.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/paths/path_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/filewatcherclient.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

bool holds_device_document(jpatcher *x)
{
    object *entry = nullptr;
    return object_obex_lookup(x, S("##vrvd##"), &entry) == RUV_ERR_NONE;
}

// Walks the patcher and the subpatchers saved in its document (not those with their
// own file), each once.
template <typename F>
void for_saved_tree(jpatcher *x, F fn, int depth = 0)
{
    fn(x);
    if (depth > 10000) return;
    for (object *box : newest_first(x->boxes)) {
        if (!jbox_valid(box)) continue;
        object *o = jbox_getobject(reinterpret_cast<jbox *>(box));
        if (!o || object_isnogood(o)) continue;
        long index = 0;
        while (jpatcher *sub = object_subpatcher(o, &index, nullptr))
            if (!jpatcher_hasownfile(sub)) for_saved_tree(sub, fn, depth + 1);
    }
}

void mark_saved_tree(jpatcher *x)
{
    // The tree is walked once (a walk reads every box); every serial is set before any
    // patcher tells of its dirty state.
    std::vector<jpatcher *> tree;
    for_saved_tree(x, [&tree](jpatcher *p) { tree.push_back(p); });
    for (jpatcher *p : tree) {
        auto *c = reinterpret_cast<jpatchercontroller *>(p->controller);
        p->savedserial = c ? jpatchercontroller_topserialnumber(c) : 0;
        // The saved file now holds these edits: the editor log follows.
        if (c) undomanager_updatelogfile(jpatchercontroller_getundomanager(c));
    }
    for (jpatcher *p : tree)
        if (jpatcher_valid(p)) jpatcher_updatedirty(p);
}

void send_savebangs(jpatcher *x)
{
    static symbol *savebang = S("savebang");
    std::vector<object *> found;
    for_saved_tree(x, [&found](jpatcher *p) {
        for (object *box : newest_first(p->boxes)) {
            if (!jbox_valid(box)) continue;
            object *o = jbox_getobject(reinterpret_cast<jbox *>(box));
            if (o && !object_isnogood(o) && object_classname(o) == savebang) found.push_back(o);
        }
    });
    // An object a savebang frees on its way is not reached afterwards.
    for (object *o : found)
        if (!object_isnogood(o) && zgetfn(o, savebang)) object_method(o, savebang);
}

// Writes the text into a new temporary file of the folder and renames it over the
// document. 0, or the error number of the step that failed (the temporary file is
// then gone and the document as it was).
long write_atomically(const char *name, short path, long type, const char *text, long length)
{
    if (length > JSON_FILE_MAXSIZE) return EFBIG;
    const std::string temporary = ruv::paths::temporary_name(name);
    sysfile *f = nullptr;
    if (short err = path_createsysfile(temporary.c_str(), path, type, &f); err != 0 || !f)
        return err ? err : -1;
    sysfile_offset count = length;
    long err = sysfile_write(f, &count, text);
    if (err == 0 && count != length) err = g_ruv_file_error ? g_ruv_file_error : EIO;
    const long closed = sysfile_close(f);
    if (err == 0) err = closed;
    if (err == 0) err = path_overwritefile(temporary.c_str(), path, name, type);
    if (err != 0) path_deletefile(temporary.c_str(), path);
    return err;
}

// The patcher whose file holds x: x itself, or the nearest patcher around it that has
// a file of its own (the outermost when none has).
jpatcher *file_owner(jpatcher *x)
{
    jpatcher *owner = x;
    while (!jpatcher_hasownfile(owner) && jpatcher_getparentpatcher(owner))
        owner = jpatcher_getparentpatcher(owner);
    return owner;
}

long jpatcher_write(jpatcher *x)
{
    if (!jpatcher_valid(x)) return -1;
    jpatcher *owner = file_owner(x);
    if (!jpatcher_hasownfile(owner) || !owner->path) {
        object_error(reinterpret_cast<object *>(x), "write: the patcher has no file to save to");
        return -1;
    }
    return jpatcher_saveto(x, nullptr, owner->filename->name, static_cast<short>(owner->path), 1);
}

bool named(symbol *s)
{
    return s && s->name && *s->name;
}

// Saves the document under the name and folder the save dialog answers, starting at
// its own file. Without a display, or while dialogs are suppressed, the dialog answers
// cancelled at once and nothing is written.
void writeas_now(jpatcher *x, symbol *, long, atom *)
{
    if (!jpatcher_valid(x)) return;
    jpatcher *owner = file_owner(x);
    char name[MAX_FILENAME_CHARS];
    if (named(owner->filename))
        std::snprintf(name, sizeof name, "%s", owner->filename->name);
    else
        std::snprintf(name, sizeof name, "%s.ruvpat", named(owner->name) ? owner->name->name : "Untitled");
    short folder = static_cast<short>(owner->path);
    if (folder) saveasdialog_pathset(folder, 1);
    long type = static_cast<long>(jpatcher_filetype(owner));
    long types[1] = {type};
    dialog_setkey(static_cast<long>(RUV_FOURCC('r', 's', 'a', 'v')));
    if (saveasdialog_extended(name, &folder, &type, types, 1) != 0) return;
    jpatcher_saveto(x, nullptr, name, folder, 1);
}

// A dialog runs on the main thread: sent from elsewhere it waits for it.
void writeas_method(jpatcher *x)
{
    defer(x, reinterpret_cast<method>(writeas_now), nullptr, 0, nullptr);
}

}  // namespace

void jpatcher_marksaved(jpatcher *x)
{
    if (jpatcher_valid(x)) mark_saved_tree(x);
}

uint32_t jpatcher_filetype(jpatcher *x)
{
    if (!jpatcher_valid(x)) return 0;
    if (holds_device_document(x)) return RUV_FOURCC('v', 'r', 'v', 'd');
    symbol *ns = x->classnamespace ? x->classnamespace : jp_syms().box;
    if (ns == jp_syms().box) return RUV_FOURCC('J', 'S', 'O', 'N');
    const char *n = ns->name;
    if (std::strlen(n) < 5) return RUV_FOURCC('J', 'S', 'O', 'N');
    auto up = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); };
    return RUV_FOURCC(n[4], up(n[0]), up(n[1]), up(n[2]));
}

symbol *jpatcher_getfiletype(jpatcher *x)
{
    const uint32_t t = jpatcher_filetype(x);
    if (!t) return jp_syms().empty;
    const char code[5] = {static_cast<char>(t >> 24), static_cast<char>(t >> 16), static_cast<char>(t >> 8),
                          static_cast<char>(t), 0};
    return gensym(code);
}

long jpatcher_savetohandle(jpatcher *x, ruv_handle *text)
{
    if (text) *text = nullptr;
    if (!jpatcher_valid(x) || !text) return -1;
    jsonwriter *w = jsonwriter_new();
    long err =
        w ? static_cast<long>(jpatcher_writesavedform(x, w)) : static_cast<long>(RUV_ERR_OUT_OF_MEMORY);
    ruv_handle out = nullptr;
    if (err == 0 && (jsonwriter_getoutput(w, &out) != 0 || !out || jsonwriter_getlength(w) <= 0)) err = -1;
    if (err == 0) {
        jsonwriter_detachoutput(w, 1);
        *text = out;
    }
    if (w) object_free(w);
    if (err != 0) object_error(reinterpret_cast<object *>(x), "savetohandle: the document gave no text");
    return err;
}

long jpatcher_saveto(jpatcher *x, object *view, const char *name, short path, long flags)
{
    if (!jpatcher_valid(x) || !name || !*name) return -1;
    // A subpatcher without a file of its own saves the patcher whose file holds it.
    if ((flags & 1) && !x->path)
        while (!x->path && x->box && jpatcher_getparentpatcher(x)) x = jpatcher_getparentpatcher(x);
    (void)view;
    if (x->saver && !object_isnogood(x->saver) && zgetfn(x->saver, S("goandsave"))) {
        long done = 0;
        ruv_handle h = sysmem_newhandle(0);
        object_method(x->saver, S("goandsave"), x, h, &done);
        if (h) sysmem_freehandle(h);
        if (done) return 0;
    }
    const uint32_t type = jpatcher_filetype(x);
    if (type == RUV_FOURCC('v', 'r', 'v', 'd')) {
        object_error(reinterpret_cast<object *>(x), "jpatcher_saveto: device documents cannot be saved here");
        return -1;
    }
    const bool samefile =
        jpatcher_hasownfile(x) && x->path && x->path == path && !std::strcmp(x->filename->name, name);

    ruv_handle text = nullptr;
    // The dependency cache names files relative to the folder being written to.
    x->savepath = path;
    long err = jpatcher_savetohandle(x, &text);
    x->savepath = 0;
    // The watch of the patcher's own file does not report this write back to it.
    filewatcherclient *watch = samefile ? jpatcher_getfilewatcher(x) : nullptr;
    filewatcherclient_stop(watch);
    if (err == 0) {
        const long length = sysmem_handlesize(text) - 1;  // the handle ends with a zero byte
        err = length > 0 ? write_atomically(name, path, static_cast<long>(type), *text, length) : -1;
    }
    filewatcherclient_start(watch);
    if (text) sysmem_freehandle(text);
    if (err != 0) {
        error("jpatcher_saveto: error %ld writing %s", err, name);
        return err;
    }

    x->legacyimport = 0;
    if (x->editedabstraction || samefile || !jpatcher_getparentpatcher(x)) {
        // Through the patcher's own "filename", so that its name, and with it the
        // window's title, follow the file it now lives in.
        object_method(x, S("filename"), name, reinterpret_cast<void *>(static_cast<long>(path)));
        jpatcher_patchernotify(x, S("filename"));
        jpatcher_clean(x);
        jpatcher_marksaved(x);
        if (auto saved = patcher_hooks().snapshots_saved) saved(reinterpret_cast<object *>(x));
    }
    send_savebangs(x);
    // Last: the patchers that reload may include the one that holds this one.
    if (samefile) jpatcher_filewatch_saved(x);
    return 0;
}

namespace {

void write_method(jpatcher *x)
{
    jpatcher_write(x);
}

long savetohandle_method(jpatcher *x, ruv_handle *text)
{
    return jpatcher_savetohandle(x, text);
}

}  // namespace

void jpatcher_register_save_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(write_method), "write", 0);
    class_addmethod(c, reinterpret_cast<method>(writeas_method), "writeas", 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_dirty), "dirty", 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_clean), "clean", 0);
    class_addmethod(c, reinterpret_cast<method>(savetohandle_method), "savetohandle", atomtype_cant, 0);
}
