// The zipwell bundle: the "nobox" class zipwell, through which the application packs
// files and folders into zip archives, unpacks them, lists them and reads one entry,
// and the box _zipper, which runs the same operations from typed messages. Names are
// resolved by the path layer before the archive routines see absolute paths.
#include <minizip/unzip.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/common_symbols.h"
#include "ruv/dialogs.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "zipwell_archive.h"

namespace {

// The level is the one setting kept between calls: zipwell_do_deflate hands it to the archive
// routines, while unpacking, listing and reading an entry do not look at it.
struct t_zipwell {
    object ob;
    long level;
};

// Owns the object in zip, which zipper_zip makes at the first message that needs it and
// zipper_free gives back.
struct t_zipper {
    object ob;
    t_zipwell *zip;
};

// Both class pointers are filled in by ext_main, and zipwell_new and zipper_new allocate from
// them, so no object can be made before ext_main has run.
ruvclass *s_zipwell_class = nullptr;
ruvclass *s_zipper_class = nullptr;

// Going through void (*)(void) lets a handler of any signature become a method without a warning
// about mismatched function types. The cast also drops all checking, so a handler's parameters
// must agree with the argument types given to class_addmethod.
template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Carries a long result in the pointer-sized return value of a method: 0 becomes a null pointer
// and -1 a pointer with all bits set. The result is a number and must never be dereferenced.
void *status(long s)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(s));
}

// The absolute native form of a name in the kernel's forms; false when it has none.
bool native_name(const char *name, char *out)
{
    // Emptied first, so that a null name leaves an empty string; the last test also turns down a
    // conversion that reports success but writes nothing.
    out[0] = 0;
    return name && path_nameconform(name, out, PATH_STYLE_NATIVE, PATH_TYPE_BOOT) == 0 && out[0];
}

// The folder and file name of an existing source: located by name, or chosen in the
// open dialog when no name is given.
bool find_source(const char *source, short *folder, char *file)
{
    long type = 0;
    if (source && *source) {
        // The search works on a writable copy, since source is const and the file name is read
        // back from this buffer afterwards.
        char name[MAX_PATH_CHARS];
        snprintf(name, sizeof name, "%s", source);
        if (locatefile_extended(name, folder, &type, nullptr, 0) != 0) {
            object_warn(nullptr, "zipwell: could not locate %s\n", source);
            return false;
        }
        // strnlen stops at the limit, so a located name that would not fit into file with its
        // terminator is refused before the copy.
        const size_t length = strnlen(name, MAX_FILENAME_CHARS);
        if (length >= MAX_FILENAME_CHARS) return false;
        memcpy(file, name, length + 1);
        return true;
    }
    // The dialog starts with no name, and any result other than 0 counts as having no source.
    file[0] = 0;
    return open_dialog(file, folder, &type, nullptr, 0) == 0;
}

// Packs one file or folder and returns 0, or -1 on failure. Without a destination the archive is
// put beside the source, under the source's full name plus the suffix: notes.txt with ".zip" gives
// notes.txt.zip.
long zipwell_do_deflate(t_zipwell *x, const char *source, const char *destination, const char *suffix)
{
    short folder = 0;
    char file[MAX_FILENAME_CHARS];
    if (!find_source(source, &folder, file)) return -1;
    char source_path[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(folder, file, source_path) != 0) {
        object_warn(nullptr, "zipwell: could not locate %s\n", source ? source : file);
        return -1;
    }
    short archive_folder = folder;
    std::string archive_name = file;
    if (destination && *destination) {
        char name[MAX_FILENAME_CHARS] = "";
        short dest_folder = 0;
        // A destination that cannot be split into folder and name is treated like none at all, and
        // the archive lands beside the source. zipwell_do_inflate refuses in the same case.
        if (path_frompotentialpathname(destination, &dest_folder, name) == 0) {
            archive_folder = dest_folder;
            archive_name = name;
            // The suffix is added only where it is missing. "out" finds none and becomes
            // "out.zip"; for "out.zip" the match is at 3, and 3 + 4 equals the length of 7, so the
            // name stays.
            const size_t at = archive_name.find(suffix);
            if (at == std::string::npos || at + strlen(suffix) != archive_name.size()) archive_name += suffix;
        } else {
            archive_name += suffix;
        }
    } else {
        archive_name += suffix;
    }
    char archive_path[MAX_PATH_CHARS];
    // The order of the tests matters: the length is checked before the name goes to the path
    // layer, and archive_path is filled by the second test before the third one uses it.
    if (archive_name.size() >= MAX_FILENAME_CHARS ||
        path_toabsolutesystempath(archive_folder, archive_name.c_str(), archive_path) != 0 ||
        !zipwell::compress_path_preserving_time(source_path, archive_path, static_cast<int>(x->level))) {
        object_warn(nullptr, "zipwell: could not compress %s", source ? source : file);
        return -1;
    }
    return 0;
}

// Unpacks into the folder of destination, or beside the archive when none is given. file_out and
// path_out are touched only when want_project is set and a project was found, so the caller clears
// them beforehand.
long zipwell_do_inflate(t_zipwell *, const char *archive, const char *destination, char *file_out,
                        short *path_out, bool want_project)
{
    short folder = 0;
    char file[MAX_FILENAME_CHARS];
    if (!find_source(archive, &folder, file)) return -1;
    char archive_path[MAX_PATH_CHARS], dest_path[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(folder, file, archive_path) != 0) {
        object_warn(nullptr, "zipwell: could not locate %s\n", archive ? archive : file);
        return -1;
    }
    short dest_folder = folder;
    if (destination && *destination) {
        char unused[MAX_FILENAME_CHARS];
        // Only the folder part of the split counts; the file name part is dropped. Folder 0 stands
        // for a failed split and is refused below.
        short split = 0;
        // A destination that does not resolve is no reason to unpack beside the archive.
        dest_folder = path_frompotentialpathname(destination, &split, unused) == 0 ? split : 0;
    }
    if (!dest_folder || path_toabsolutesystempath(dest_folder, "", dest_path) != 0) {
        object_warn(nullptr, "zipwell: could not decompress %s", archive ? archive : file);
        return -1;
    }
    std::string dest = dest_path;
    // The archive routines append entry names directly to this string, so it has to end in a
    // slash.
    if (dest.empty() || dest.back() != '/') dest += "/";
    char project[MAX_PATH_CHARS] = "";
    std::string why;
    // A null project tells the unpacker not to look for one. The reason in why may stay empty on
    // failure, in which case the message leaves out the colon too.
    if (!zipwell::do_decompress_path(archive_path, dest.c_str(), want_project ? project : nullptr, &why)) {
        object_warn(nullptr, "zipwell: could not decompress %s%s%s", archive ? archive : file,
                    why.empty() ? "" : ": ", why.c_str());
        return -1;
    }
    // A project path that cannot be split does not undo the unpacking: the result is still 0, and
    // the outputs keep what the caller put there.
    if (want_project && project[0] && file_out && path_out) {
        char name[MAX_FILENAME_CHARS] = "";
        short path = 0;
        if (path_frompathname(project, &path, name) == 0) {
            // The name comes from a buffer of MAX_FILENAME_CHARS, so file_out needs room for that
            // many characters, terminator included.
            snprintf(file_out, MAX_PATH_CHARS, "%s", name);
            *path_out = path;
        }
    }
    return 0;
}

void *zipwell_zip(t_zipwell *x, const char *source, const char *destination)
{
    return status(zipwell_do_deflate(x, source, destination, ".zip"));
}

void *zipwell_ruvzip(t_zipwell *x, const char *source, const char *destination)
{
    return status(zipwell_do_deflate(x, source, destination, ".ruvzip"));
}

void *zipwell_zipext(t_zipwell *x, const char *source, const char *destination, const char *suffix)
{
    return status(zipwell_do_deflate(x, source, destination, suffix ? suffix : ""));
}

void *zipwell_unzip(t_zipwell *x, const char *archive, const char *destination)
{
    return status(zipwell_do_inflate(x, archive, destination, nullptr, nullptr, false));
}

// Both outputs are cleared before any work, so a caller sees an empty name and path 0 after a
// failure as well as after an archive without a project.
void *zipwell_unruvzip(t_zipwell *x, const char *archive, const char *destination, char *file_out,
                       short *path_out)
{
    if (file_out) file_out[0] = 0;
    if (path_out) *path_out = 0;
    return status(zipwell_do_inflate(x, archive, destination, file_out, path_out, true));
}

// Entries the system's archiver adds for metadata are no files of the archive.
bool is_metadata_name(const char *name)
{
    // Matches the metadata folder at the start of the name, a leading "._", or "._" after any
    // slash: "a/._b" is left out, "a/b._c" is kept.
    return !strncmp(name, "__MACOSX", 8) || !strncmp(name, "._", 2) || strstr(name, "/._");
}

// Returns a list that the caller must free. An archive that cannot be opened or holds too many
// entries gives an empty list; null comes back only when the list itself cannot be made.
void *zipwell_getfilelist(t_zipwell *, const char *archive)
{
    atomarray *list = atomarray_new(0, nullptr);
    if (!list) return nullptr;
    // With this flag the string objects appended below belong to the list and go when it is freed.
    atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
    char path[MAX_PATH_CHARS];
    unzFile uf = native_name(archive, path) ? unzOpen(path) : nullptr;
    if (!uf) return list;
    unz_global_info global{};
    if (unzGetGlobalInfo(uf, &global) != UNZ_OK || global.number_entry > zipwell::kMaxEntries) {
        object_error(nullptr, "zipwell: %s holds more than %lu entries", path, zipwell::kMaxEntries);
        unzClose(uf);
        return list;
    }
    for (int err = unzGoToFirstFile(uf); err == UNZ_OK; err = unzGoToNextFile(uf)) {
        char name[MAX_PATH_CHARS];
        unz_file_info info{};
        // An entry whose details cannot be read is passed over; continue still runs the step to
        // the next file.
        if (unzGetCurrentFileInfo(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) continue;
        if (is_metadata_name(name)) continue;
        atom a;
        atom_setobj(&a, string_new(name));
        atomarray_appendatom(list, &a);
    }
    unzClose(uf);
    return list;
}

// Reads the named entry into a new block and returns 0, or -1 after giving back what it took. data
// and size are written only on success, and uf stays open for the caller to close.
long read_one_entry(unzFile uf, const char *path, const char *entry, char **data, long *size)
{
    if (unzLocateFile(uf, entry, 0) != UNZ_OK) {
        cpost("zipwell: could not locate file %s in %s\n", entry, path);
        return -1;
    }
    unz_file_info info{};
    if (unzGetCurrentFileInfo(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        cpost("zipwell: error getting file info on %s in %s\n", entry, path);
        return -1;
    }
    // The size is checked before the allocation, which also keeps want inside the unsigned length
    // that unzReadCurrentFile takes.
    if (info.uncompressed_size > zipwell::kMaxEntrySize) {
        cpost("zipwell: %s in %s is larger than 1 GiB\n", entry, path);
        return -1;
    }
    if (unzOpenCurrentFile(uf) != UNZ_OK) {
        cpost("zipwell: error opening %s in %s\n", entry, path);
        return -1;
    }
    const long want = static_cast<long>(info.uncompressed_size);
    // One byte more than the data, so that an empty entry still has a block.
    char *block = static_cast<char *>(sysmem_newptr(want + 1));
    if (!block) {
        unzCloseCurrentFile(uf);
        return -1;
    }
    int got = want > 0 ? unzReadCurrentFile(uf, block, static_cast<unsigned>(want)) : 0;
    // minizip compares the checksum when an entry that was read to its end is closed, so the
    // result of the close decides whether the data is good.
    const bool crc_ok = unzCloseCurrentFile(uf) == UNZ_OK;
    if ((want > 0 && got < 1) || got < 0 || !crc_ok) {
        cpost("zipwell: error reading %s in %s\n", entry, path);
        sysmem_freeptr(block);
        return -1;
    }
    *data = block;
    *size = got;
    return 0;
}

// On success the caller owns the block in data and frees it with sysmem_freeptr. size is the
// number of bytes read; the block is one byte longer, and that byte is not set.
void *zipwell_getfiledata(t_zipwell *, const char *archive, const char *entry, char **data, long *size)
{
    // Each output is cleared on its own before the arguments are checked, so even a call refused
    // for a missing argument leaves no stale pointer behind.
    if (data) *data = nullptr;
    if (size) *size = 0;
    char path[MAX_PATH_CHARS];
    if (!data || !size || !entry || !native_name(archive, path)) return status(-1);
    unzFile uf = unzOpen(path);
    if (!uf) return status(-1);
    long result = read_one_entry(uf, path, entry, data, size);
    unzClose(uf);
    return status(result);
}

void *zipwell_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_zipwell *>(object_alloc(s_zipwell_class));
    if (!x) return nullptr;
    // Only a whole number as first argument sets the level; anything else gives -1, which zlib
    // takes as its default compression.
    x->level = argc > 0 && atom_gettype(argv) == atomtype_long ? static_cast<long>(atom_getlong(argv)) : -1;
    return x;
}

// ---- the box ------------------------------------------------------------------------

t_zipwell *zipper_zip(t_zipper *x)
{
    // Made on first use and kept. If creation fails, zip stays null and the next message tries
    // again, so callers must test the result.
    if (!x->zip)
        x->zip = static_cast<t_zipwell *>(object_new_typed(gensym("nobox"), gensym("zipwell"), 0, nullptr));
    return x->zip;
}

// An empty source symbol reaches find_source as an empty name and so brings up the open dialog.
void zipper_deflate(t_zipper *x, symbol *source, symbol *target)
{
    if (t_zipwell *z = zipper_zip(x)) zipwell_do_deflate(z, source->name, target->name, ".zip");
}

void zipper_inflate(t_zipper *x, symbol *source, symbol *target)
{
    if (t_zipwell *z = zipper_zip(x))
        zipwell_do_inflate(z, source->name, target->name, nullptr, nullptr, false);
}

void zipper_getfilelist(t_zipper *x, symbol *source)
{
    t_zipwell *z = zipper_zip(x);
    if (!z) return;
    if (auto *list = static_cast<atomarray *>(zipwell_getfilelist(z, source->name))) object_free(list);
}

void zipper_getfiledata(t_zipper *x, symbol *source, symbol *entry)
{
    t_zipwell *z = zipper_zip(x);
    if (!z) return;
    char *data = nullptr;
    long size = 0;
    if (zipwell_getfiledata(z, source->name, entry->name, &data, &size) != status(0) || !data) return;
    if (ruv_handle h = sysmem_newhandle(size + 1)) {
        memcpy(*h, data, static_cast<size_t>(size));
        (*h)[size] = 0;
        sysmem_freehandle(h);
    }
    sysmem_freeptr(data);
}

void zipper_assist(t_zipper *, void *, long, long, char *text)
{
    if (text) snprintf(text, ASSIST_BUFSIZE, " zip/unzip (source) (target)");
}

void zipper_inletinfo(t_zipper *, void *, long, char *) {}

void *zipper_new(symbol *, long, atom *)
{
    auto *x = static_cast<t_zipper *>(object_alloc(s_zipper_class));
    if (x) x->zip = nullptr;
    return x;
}

void zipper_free(t_zipper *x)
{
    // zip is null when no message ever needed the helper object.
    if (x->zip) object_free(x->zip);
    x->zip = nullptr;
}

}  // namespace

// Registers both classes. A failure to make the first ends the setup, while a failure to make the
// box leaves zipwell registered and usable from code.
extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    common_symbols_init();
    ruvclass *c =
        class_new("zipwell", as_method(zipwell_new), nullptr, sizeof(t_zipwell), nullptr, atomtype_gimme, 0);
    if (!c) return;
    // "deflate" and "zip" are two names for one handler, as are "inflate" and "unzip" below and in
    // the box.
    for (const char *name : {"deflate", "zip"})
        class_addmethod(c, as_method(zipwell_zip), name, atomtype_cant, 0);
    class_addmethod(c, as_method(zipwell_ruvzip), "ruvzip", atomtype_cant, 0);
    class_addmethod(c, as_method(zipwell_zipext), "zipext", atomtype_cant, 0);
    for (const char *name : {"inflate", "unzip"})
        class_addmethod(c, as_method(zipwell_unzip), name, atomtype_cant, 0);
    class_addmethod(c, as_method(zipwell_unruvzip), "unruvzip", atomtype_cant, 0);
    class_addmethod(c, as_method(zipwell_getfilelist), "getfilelist", atomtype_cant, 0);
    class_addmethod(c, as_method(zipwell_getfiledata), "getfiledata", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    s_zipwell_class = c;

    ruvclass *b = class_new("_zipper", as_method(zipper_new), as_method(zipper_free), sizeof(t_zipper),
                            nullptr, atomtype_gimme, 0);
    if (!b) return;
    for (const char *name : {"deflate", "zip"})
        class_addmethod(b, as_method(zipper_deflate), name, atomtype_sym, atomtype_sym, 0);
    for (const char *name : {"inflate", "unzip"})
        class_addmethod(b, as_method(zipper_inflate), name, atomtype_sym, atomtype_sym, 0);
    class_addmethod(b, as_method(zipper_getfilelist), "getfilelist", atomtype_sym, 0);
    class_addmethod(b, as_method(zipper_getfiledata), "getfiledata", atomtype_sym, atomtype_sym, 0);
    class_addmethod(b, as_method(zipper_assist), "assist", atomtype_cant, 0);
    class_addmethod(b, as_method(zipper_inletinfo), "inletinfo", atomtype_cant, 0);
    class_register(gensym("box"), b);
    s_zipper_class = b;
}
