// The dialogs through which the kernel asks the user for a file, a folder, a line of
// text, or a name and password. Every call runs on the main thread and waits in a
// modal loop for the answer. While dialogs are suppressed ("testing_dialogsuppress")
// the marked calls answer at once without showing anything.
#pragma once

#include "ruv/core.h"
#include "ruv/path.h"

RUV_BEGIN_C

struct _linklist;

// The size of the name and password buffers the name-and-password dialog fills: at
// most one byte less of UTF-8, cut at a character boundary, and a terminating zero.
#define JDIALOG_NAMEPASSWORD_SIZE 512

// A one-line text prompt with OK and Cancel. 1 and *out a new block (freed with
// sysmem_freeptr) holding the text when OK was pressed, else 0. Suppressed: 0.
RUV_API long jdialog_showtext(const char *message, const char *initial, long ignored, char **out);
// The open panel for one file of the types (count -1 or 0: any type). 0 with the
// file's name (room for MAX_FILENAME_CHARS), folder and type, 1 when cancelled.
// Suppressed: -1.
RUV_API long jdialog_getfile(char *name, short *path, long *type, const long *types, long count,
                             short defaultpath, const char *ignored, const char *prompt);
// A chosen item of the multiple-file open panel.
typedef struct cocoa_utils_fileitem {
    short path;                     // the folder's path id
    char name[MAX_FILENAME_CHARS];  // the file name in it
    long type;                      // its file type; 'fold' for a folder
} cocoa_utils_fileitem;

// The open panel for several items: 0 and a new list of cocoa_utils_fileitem records
// (freed with object_free), or 1 when cancelled. Never suppressed.
RUV_API long jdialog_open_dialog_multi(struct _linklist **list, short defaultpath, const long *types,
                                       long count);
// The open panel for one folder: 0 with its path id, 1 when cancelled. Suppressed: -1.
RUV_API long jdialog_choosefolder(short *path, short defaultpath);
// The save panel: name in (proposed) and out, the folder and type chosen; extname's
// extension picks the type first selected. 0 when confirmed, non-zero when cancelled.
// Suppressed: -1.
RUV_API long jdialog_savefile(char *name, short *path, long *type, const long *types, long count,
                              short defaultpath, const char *extname);
// The name-and-password dialog. The buffers hold JDIALOG_NAMEPASSWORD_SIZE bytes and
// give the initial texts; they (and the remember flag, when given) are written only
// when the user confirms. True when confirmed. Never suppressed; the password is never
// posted or logged.
RUV_API bool jdialog_getnameandpassword(char *name, char *password);
RUV_API bool jdialog_getnameandpasswordandremember(char *name, char *password, bool *remember);

RUV_END_C
