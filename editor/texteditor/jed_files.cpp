// The text editor window's files: saving the text (to the owner, or to a file that
// replaces the old one only once it is written whole), opening a file or a binbuf as
// text in an owner-less window, and the open dialog.
#include <juce_gui_extra/juce_gui_extra.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "editor/texteditor/jed_internal.h"
#include "editor/texteditor/jedframe.h"
#include "patcher/document/jpatcher_hooks.h"
#include "ruv/binbuf.h"
#include "ruv/charset.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/typedcall.h"

using namespace jed_impl;

namespace {

const long kText = (long)RUV_FOURCC('T', 'E', 'X', 'T');

// A private name beside the file, unique to this process and save.
std::string temporary_name(const char *name)
{
    static long counter = 0;
    char text[MAX_FILENAME_CHARS];
    // For "notes.txt" in process 812 the first save gives ".notes.txt.812-1.saving". At most 400
    // bytes of the name are used, which helps keep the numbers that make it unique from being cut
    // off.
    std::snprintf(text, sizeof text, ".%.400s.%ld-%ld.saving", name, (long)getpid(), ++counter);
    return text;
}

// Every CR, LF or CR LF becomes one LF.
std::string with_line_feeds(const char *text)
{
    std::string out;
    for (const char *p = text; *p; ++p) {
        if (*p == '\r') {
            out += '\n';
            // Skips the LF of a CR LF pair, so "a\r\nb\rc" becomes "a\nb\nc". Looking one byte
            // ahead stays within the string because the text ends in a zero.
            if (p[1] == '\n') ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// 0, or -1 after posting why; the old file stays as it was on failure.
long write_file(t_jed *x, const char *name, short path, const char *text)
{
    // The text goes to the temporary file first and takes the place of the old one only after it
    // is written and closed without error. Each failure after creation deletes the temporary file,
    // so no stray copies gather beside the document.
    const std::string temporary = temporary_name(name);
    sysfile *f = nullptr;
    const short created = path_createsysfile(temporary.c_str(), path, kText, &f);
    if (created != 0 || !f) {
        object_error(&x->ob, "%s: error %d creating file", name, created != 0 ? (int)created : -1);
        return -1;
    }
    const std::string bytes = with_line_feeds(text);
    sysfile_offset count = (sysfile_offset)bytes.size();
    ruv_err err = sysfile_write(f, &count, bytes.data());
    // The count goes in as the bytes wanted and is compared with the bytes written. A short write
    // reported as success is turned into an error here, with -1 when no file error is set, so that
    // a cut file never replaces the old one.
    if (err == 0 && count != (sysfile_offset)bytes.size()) err = g_ruv_file_error ? g_ruv_file_error : -1;
    const ruv_err closed = sysfile_close(f);
    // The file is closed even after a failed write. The close error counts only if the write went
    // well, so the first error is the one posted.
    if (err == 0) err = closed;
    if (err != 0) {
        path_deletefile(temporary.c_str(), path);
        object_error(&x->ob, "%s: error %d writing file", name, (int)err);
        return -1;
    }
    // Posts its own error.
    if (path_overwritefile(temporary.c_str(), path, name, kText) != 0) {
        path_deletefile(temporary.c_str(), path);
        return -1;
    }
    return 0;
}

}  // namespace

namespace jed_impl {

// Saves through the owner if it takes the text, else to the file. Returns 0 on success and -1 for
// a missing name or editor, lack of memory or a failed write.
long saveto(t_jed *x, const char *name, short path)
{
    if (!name || !*name || !x->editor) return -1;
    const std::string text = text_of(x);
    // One byte more than the text, cleared, so the copy ends in a zero; write_file reads it as a C
    // string.
    ruv_handle h = sysmem_newhandleclear((long)text.size() + 1);
    if (!h) {
        object_error(&x->ob, "%s: error allocating memory to write file", name);
        return -1;
    }
    std::memcpy(*h, text.data(), text.size());
    long failed = 0;
    // A non-zero answer to "edsave" means the owner has stored the text and no file is written.
    // The size passed leaves out the terminating zero.
    const bool saved_by_owner =
        owner_has(x, "edsave") &&
        object_method(x->owner, S("edsave"), h, reinterpret_cast<void *>((intptr_t)text.size()),
                      const_cast<char *>(name), reinterpret_cast<void *>((intptr_t)path));
    if (!saved_by_owner) failed = write_file(x, name, path, *h);
    sysmem_freehandle(h);
    // The name is the new one even when writing failed, so that a second save goes to
    // the same place.
    const std::string copy = name;
    remember_location(x, S(copy.c_str()));
    setfilename(x, copy.c_str(), path);
    // Only a successful save clears the dirty flag and moves the document's save point, so a
    // failed one still counts as unsaved. "eddidsave" is sent whether the owner or write_file did
    // the saving.
    if (!failed) {
        object_attr_setchar(x, S("dirty"), 0);
        x->editor->getDocument().setSavePoint();
        if (owner_has(x, "eddidsave"))
            object_method(x->owner, S("eddidsave"), const_cast<char *>(copy.c_str()),
                          reinterpret_cast<void *>((intptr_t)path));
    }
    updatesyntax(x);
    return failed;
}

// Hands the text over to the window's external editor and frees x. Callers must return without
// using x again, and the location has to be remembered before the free.
void openexternaleditor(t_jed *x)
{
    if (alive(x->window)) object_method(x->window, S("openexternaleditor"));
    remember_location(x, x->title);
    object_free(x);
}

// The external editor is used only if the preference is on and the text has a name whose file
// exists, since otherwise there is nothing for it to open. On that path x is gone when this
// returns.
void openwindow(t_jed *x)
{
    if (preferences_getlong(S("useexternaleditor")) && x->filename && *x->filename->name &&
        path_exists(x->path, x->filename->name)) {
        openexternaleditor(x);
        return;
    }
    showwindow(x);
}

}  // namespace jed_impl

long jed_openfile(const char *name, short path)
{
    if (!name || !*name) return -1;
    long type = 0;
    // The type stays 0 when none is found, and the file is then read as plain text.
    path_getruvfiletype(name, path, &type);
    const bool packed = type == (long)RUV_FOURCC('r', 'u', 'v', 'b');
    ruv_handle text = nullptr;
    long size = 0;
    // A file of this type is read into a binbuf and turned into text; other files are read as they
    // are. Both ways end with the bytes in text and their count in size, or with text null after a
    // failure.
    if (packed) {
        binbuf *b = binbuf_new();
        if (!b) return -1;
        if (binbuf_read(b, name, path, 1) != 0) {
            object_error(nullptr, "%s: read failed error %ld", name, (long)g_ruv_file_error);
        } else if ((text = sysmem_newhandle(0)) && binbuf_totext(b, text, &size) != 0) {
            binbuf_clear(b);
            memouch();
            sysmem_freehandle(text);
            text = nullptr;
        }
        object_free(b);
    } else if (readtohandle(name, path, &text, &size) != 0) {
        object_error(nullptr, "%s: can't open, error %ld", name, (long)g_ruv_file_error);
        text = nullptr;
    }
    if (!text) return -1;
    // A zero byte would end the text there, and saving would cut the file short.
    if (std::memchr(*text, 0, (size_t)size)) {
        object_error(nullptr, "%s: can't open as text: the file holds binary data", name);
        sysmem_freehandle(text);
        return -1;
    }
    // Zero-terminated, whatever the reader left after the text.
    if (sysmem_resizehandle(text, size + 1) != 0) {
        sysmem_freehandle(text);
        return -1;
    }
    (*text)[size] = 0;
    t_jed *x = jed_new(nullptr, 0);
    if (!x) {
        sysmem_freehandle(text);
        return -1;
    }
    long mapped = 0;
    // A packed file keeps its name only if that name maps to the text type. Otherwise the editor
    // is titled as a new document, because it shows a conversion and not the bytes of the file.
    if (!packed || (fileformat_type(name, &mapped) == 0 && mapped == kText))
        setfilename(x, name, path);
    else if (auto untitled = patcher_hooks().next_untitled)
        object_attr_setsym(x, S("title"), untitled());
    updatesyntax(x);
    // The text and its status are taken before openwindow, which may free x by passing the file to
    // the external editor.
    const long status = settext(x, *text, nullptr);
    openwindow(x);
    sysmem_freehandle(text);
    return status;
}

void jed_open(void)
{
    long types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, TYPELIST_PATCHERS, &count);
    dialog_setkey((long)RUV_FOURCC('o', 't', 'x', 't'));
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    long type = 0;
    // A non-zero answer means no file was chosen, and nothing is opened.
    if (open_dialog(name, &path, &type, types, count) == 0) jed_openfile(name, path);
}

void jed_binbuf(void *b)
{
    if (!b) return;
    ruv_handle text = sysmem_newhandle(0);
    long size = 0;
    // The tests run in order and stop at the first failure, so the resize only sees converted
    // text. A failure frees the handle, empties the caller's binbuf and reports lack of memory.
    if (!text || binbuf_totext(static_cast<binbuf *>(b), text, &size) != 0 ||
        sysmem_resizehandle(text, size + 1) != 0) {
        if (text) sysmem_freehandle(text);
        binbuf_clear(static_cast<binbuf *>(b));
        memouch();
        return;
    }
    (*text)[size] = 0;
    // The flags of 0 let jed_new show the window itself, and with no file behind the text the
    // external editor is not considered. The charset is named because the text comes from memory,
    // not from a file whose encoding has to be found.
    if (t_jed *x = jed_new(nullptr, 0)) settext(x, *text, S("utf-8"));
    sysmem_freehandle(text);
}
