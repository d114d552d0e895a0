// The dialogs asking for files, folders and a line of text: they check the
// suppression flag and pass on to the platform's panels, and they answer the kernel's
// file dialogs.
#include <cstring>
#include <string>

#include "editor/dialogs/dialog_panels.h"
#include "ruv/dialogs.h"
#include "ruv/jdialog_ask.h"
#include "ruv/linklist.h"
#include "ruv/path.h"

namespace {

// Carries dialog requests in two steps: the provider functions turn the kernel's requests into
// calls of the jdialog entry points, and these check their arguments and call the matching
// function in the dialog_panels table. An empty table slot counts as cancelled. The file and
// folder calls return 0 for a choice and non-zero otherwise, while jdialog_showtext returns 1 when
// confirmed.
long type_count(const long *types, long count)
{
    return types && count > 0 ? count : 0;
}

// The kernel's requests, as the entry points take them.
short provider_open(const dialog_request *r, char *name, short *path, long *type)
{
    // Cancelled (1) and suppressed (-1) both reach the kernel as 1.
    return jdialog_getfile(name, path, type, r->types, r->count, r->defaultpath, "", r->prompt) == 0 ? 0 : 1;
}

short provider_save(const dialog_request *r, char *name, short *path, long *type)
{
    // name is both the suggestion and the output buffer, so the suggestion is copied before the
    // panel can overwrite it.
    const std::string proposed = name ? name : "";
    return jdialog_savefile(name, path, type, r->types, r->count, r->defaultpath, proposed.c_str()) == 0 ? 0
                                                                                                         : 1;
}

short provider_folder(const dialog_request *r, short *path)
{
    return jdialog_choosefolder(path, r->defaultpath) == 0 ? 0 : 1;
}

}  // namespace

DialogPanels &dialog_panels()
{
    // Zero-initialised on first use, so the slots are null until filled, whatever order static
    // objects are set up in.
    static DialogPanels panels{};
    return panels;
}

void jdialog_installprovider()
{
    // Static because only its address is handed over, and that must stay valid after this function
    // returns.
    static const dialog_provider provider = {provider_open, provider_save, provider_folder};
    dialog_setprovider(&provider);
}

long jdialog_showtext(const char *message, const char *initial, long, char **out)
{
    if (dialog_getsuppress() || !out) return 0;
    const DialogPanels &p = dialog_panels();
    return p.textdialog && p.textdialog(message ? message : "", initial ? initial : "", out) == 1 ? 1 : 0;
}

long jdialog_getfile(char *name, short *path, long *type, const long *types, long count, short defaultpath,
                     const char *, const char *prompt)
{
    // Suppression gives -1, distinct from the 1 of a cancelled panel.
    if (dialog_getsuppress()) return -1;
    const DialogPanels &p = dialog_panels();
    if (!p.openfile || !name || !path) return 1;
    const long n = type_count(types, count);
    return p.openfile(prompt ? prompt : "", defaultpath, name, path, type, n ? types : nullptr, n, 0);
}

long jdialog_open_dialog_multi(linklist **list, short defaultpath, const long *types, long count)
{
    const DialogPanels &p = dialog_panels();
    // Cleared before the other checks, so a caller finds null when no panel runs.
    if (list) *list = nullptr;
    if (!p.openmultiple || !list) return 1;
    const long n = type_count(types, count);
    // Without types, several files; otherwise files and folders as the types ask.
    long flags = n ? 0 : 5;
    // One folder type and one other type give 2 | 1 = 3; no types give 5, files and several items.
    for (long i = 0; i < n; ++i) flags |= types[i] == FILETYPE_FOLDER ? 2 : 1;
    return p.openmultiple("", defaultpath, list, n ? types : nullptr, n, flags);
}

long jdialog_choosefolder(short *path, short defaultpath)
{
    if (dialog_getsuppress()) return -1;
    const DialogPanels &p = dialog_panels();
    if (!p.openfile || !path) return 1;
    // The panel needs a name buffer, but for a folder only path is passed back.
    char name[MAX_FILENAME_CHARS] = "";
    return p.openfile("", defaultpath, name, path, nullptr, nullptr, 0, 1);
}

long jdialog_savefile(char *name, short *path, long *type, const long *types, long count, short defaultpath,
                      const char *extname)
{
    if (dialog_getsuppress()) return -1;
    const DialogPanels &p = dialog_panels();
    if (!p.savefile || !name || !path) return 1;
    const long n = type_count(types, count);
    // extname lands in the panel's suggested-name argument, which is how provider_save passes its
    // proposed name.
    return p.savefile(name, path, type, n ? types : nullptr, n, defaultpath, extname);
}
