// File dialogs: the open, save and folder dialogs every part of the system asks for,
// run through a provider that the editor registers (until then every dialog answers
// cancelled); the settings for the next dialog; the folder remembered per dialog key
// (kept in "ruvdialogpaths.txt" between runs); and dialog suppression for tests.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// What a provider is asked. `defaultpath` is the folder the dialog starts in (0:
// the provider's choice); `prompt` may be empty. Each answers 0 with the choice
// filled in, non-zero when the user cancelled.
typedef struct dialog_request {
    short defaultpath;
    const char *prompt;
    const long *types;  // the types offered; count 0 or -1: any type
    short count;
    long selectedtype;   // the type chosen first in a save dialog (0: the first)
    char autoextension;  // a save dialog adds the type's suffix
} dialog_request;

typedef struct dialog_provider {
    // name: room for MAX_FILENAME_CHARS (a save dialog receives the proposed name in it).
    short (*openfile)(const dialog_request *request, char *name, short *path, long *type);
    short (*savefile)(const dialog_request *request, char *name, short *path, long *type);
    short (*choosefolder)(const dialog_request *request, short *path);
} dialog_provider;

// Installs the provider (copied; null functions answer cancelled); null removes it.
RUV_API void dialog_setprovider(const dialog_provider *provider);

// The dialogs. Each answers 0 with the choice, non-zero when cancelled (always while
// no provider is installed or dialogs are suppressed). The stop key is ignored while
// a dialog is up. A dialog that succeeds remembers its folder under its key.
// open_dialog: name (room for MAX_FILENAME_CHARS), its folder and type.
RUV_API short open_dialog(char *name, short *path, long *type, long *types, short count);
// saveasdialog_extended: name in (proposed) and out, the folder and type chosen.
RUV_API short saveasdialog_extended(char *name, short *path, long *type, long *types, short count);
RUV_API short getfolder(short *path);

// Settings of the next dialog only; each dialog clears them.
RUV_API void saveas_promptset(const char *prompt);
RUV_API void open_promptset(const char *prompt);
RUV_API void saveas_autoextension(char flag);
RUV_API void saveas_setselectedtype(long type);
// The next save dialog starts in `path` when flag is non-zero or the save dialog
// follows the document (fileutils_setdlgtofilepath, on at start).
RUV_API void saveasdialog_pathset(short path, short flag);
// The key (a four-character code) under which the next dialog remembers its folder;
// 0: the shared key.
RUV_API void dialog_setkey(long key);

// Remembered folders per key. 0, or -1 when none is remembered.
RUV_API void fileutils_setdialogpath(long key, short path);
// The form the dialog-paths file uses ("setdialogpath" key folder): a four-letter key
// and a folder's path name; other keys and empty folders are ignored.
RUV_API void fileutils_setdialogpath_named(symbol *key, symbol *folder);
RUV_API short fileutils_getdialogpath(long key, short *path);
RUV_API void fileutils_setdlgtofilepath(long flag);
RUV_API long fileutils_getdlgtofilepath(void);

// Dialog suppression ("testing_dialogsuppress"): while non-zero every dialog
// answers cancelled at once.
RUV_API void dialog_setsuppress(long value);
RUV_API long dialog_getsuppress(void);

// Start-up (reads "ruvdialogpaths.txt"; the application object learns
// "setdialogpath" key folder) and shutdown (writes it).
RUV_API void fileutils_init(void);
RUV_API void fileutils_shutdown(void);

#define DIALOGPATHS_FILENAME "ruvdialogpaths.txt"

RUV_END_C
