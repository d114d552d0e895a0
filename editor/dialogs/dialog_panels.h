// The platform's file panels and text prompt as the editor's dialogs reach them: the
// application shell, which sits above the editor, fills the table in as the library
// loads. Until it does, every panel answers cancelled.
#pragma once

#include "ruv/core.h"

struct _linklist;

struct DialogPanels {
    // choosefolder non-zero: a folder is chosen. 0 with the choice, 1 when cancelled.
    short (*openfile)(const char *title, short initialfolder, char *name, short *path, long *type,
                      const long *types, long count, long choosefolder);
    // flags: bit 0 files, bit 1 folders, bit 2 several items.
    short (*openmultiple)(const char *title, short initialfolder, struct _linklist **list, const long *types,
                          long count, long flags);
    // 0 when confirmed, -1 when cancelled.
    short (*savefile)(char *name, short *path, long *type, const long *types, long count, short initialfolder,
                      const char *suggested);
    // 1 with *out a new block when confirmed, 0 when cancelled.
    long (*textdialog)(const char *message, const char *initial, char **out);
};

RUV_API DialogPanels &dialog_panels();

// The kernel's file dialogs (open_dialog, saveasdialog_extended, getfolder) answered
// by the editor's entry points.
RUV_API void jdialog_installprovider();
