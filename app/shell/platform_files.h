// The platform layer's file panels and folder operations: the save and open panels
// restricted to the file types a caller asks for, the mapping between the kernel's
// four-character file types and the application's document types
// (share/ruv/documenttypes.json), and copying and deleting whole folders. Main thread
// only. Without a display every panel answers cancelled.
#pragma once

#include "ruv/core.h"
#include "ruv/jdialog_ask.h"
#include "ruv/path.h"

RUV_BEGIN_C

struct _atomarray;
struct _linklist;

// ---- panels ----

// The save panel. name: in, the name proposed when suggested is null or empty; out,
// the name chosen (room for MAX_FILENAME_CHARS). *path and *type receive the folder and
// the type chosen. initialfolder is a path id (0: the panel's own choice). 0 when the
// user confirmed, -1 when cancelled (the outputs are then unchanged).
RUV_API short cocoa_utils_savedialog(void *view, char *name, short *path, long *type, const long *types,
                                     long count, short initialfolder, const char *suggested);
// The open panel choosing a file (or a folder with choosefolder set). 0 with the
// first chosen item's name, folder and (when type is not null) file type; 1 when
// cancelled.
RUV_API short cocoa_utils_openfiledialog(const char *title, short initialfolder, char *name, short *path,
                                         long *type, const long *types, long count, long choosefolder);
// The open panel with the panel flags (bit 0 files, bit 1 folders, bit 2 several
// items). 0 and a new list of cocoa_utils_fileitem records in the panel's order (freed
// with object_free), or 1 and null when cancelled.
RUV_API short cocoa_utils_openmultiplefiledialog(const char *title, short initialfolder,
                                                 struct _linklist **list, long ignored, const long *types,
                                                 long count, long flags);

// The wildcard patterns of the types' suffixes, "*.a,*.b,*.c", in a new pointer the
// caller frees with sysmem_freeptr (an empty text when no type has a suffix).
RUV_API void cocoa_utils_typestopatterns(const long *types, long count, char **out);

// ---- document types ----

// The names of the document types that list the type among their OS types, or the
// type's own four characters when none does: a new array of *count symbols the
// caller frees with sysmem_freeptr.
RUV_API void cocoa_utils_ostype_to_cfbundletypes(long type, symbol ***names, long *count);
// The first extension of a document type (the empty symbol when it has none).
RUV_API symbol *cocoa_utils_cfbundletype_extension(symbol *name);
// The first OS type of a document type (0 when it has none).
RUV_API long cocoa_utils_cfbundletype_to_ostype(symbol *name);
// Four characters packed big-endian; missing characters count as blanks.
RUV_API long cocoa_utils_string_to_ostype(const char *text);

// ---- folders ----

// Removes the folder `name` in the folder `path`. 0, 1 when the folder cannot be
// named or does not exist, otherwise the system's error code.
RUV_API long cocoa_utils_path_deletefolder(short path, const char *name);
// Copies the folder `source` to `name` in the folder `destination`, replacing what
// is there. Items whose destination path contains one of the excluded names (symbols,
// may be null) are skipped. 0 and, when newpath is not null, the new folder's path id;
// 1 when a path cannot be built or the destination lies in the source; otherwise the
// system's error code.
RUV_API long cocoa_utils_path_copyfolder(short source, short destination, const char *name, short *newpath,
                                         struct _atomarray *excluded);

// The panels become the kernel's dialog provider (only with a display); the
// application does this at start-up.
RUV_API void ruv_platform_install_file_panels(void);

RUV_END_C
