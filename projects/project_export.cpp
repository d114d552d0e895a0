// A project leaving its folder and coming back: cloned under a new name (the only
// writer of a copy's document), snapshotted into a ".ruvzip" through the zip bundle,
// exported as a device document, frozen into a zipped device document, and unpacked
// from an archive opened as a document.
#include "ruv/project_export.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "projects/project_export_internal.h"
#include "projects/project_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/collective.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_dependencies.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/recentfiles.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using project_detail::M;
using project_detail::S;

namespace fs = std::filesystem;

namespace {

// Packs projects and devices into archives, writes device documents and brings archives back as
// projects. A snapshot of a project goes through a temporary clone, which is consolidated and
// zipped; a snapshot of a device goes through a collective wrapped in chunks and then zipped.
// Export takes the single top-level patcher and builds a device document from its text. Unpacking
// runs the other way, into the default projects folder, and then loads the document the archive
// yields. Folders travel as short path ids, with 0 meaning none, and the disk steps hand their
// results on through the temporary folder.
constexpr long kProjectArchiveType = RUV_FOURCC('r', 'Z', 'i', 'p');
constexpr long kZipType = RUV_FOURCC('z', 'i', 'p', ' ');
constexpr long kProjectType = RUV_FOURCC('r', 'P', 'r', 'j');
// Room for the header chunks of a device document that are read back.
constexpr size_t kHeaderBytes = 128;

// The zip object's methods answer through a pointer-sized return value; here it is read back as a
// number, so a null pointer is status 0, which the callers take as success.
long status_of(void *r)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(r));
}

// A name the user typed becomes a folder beside other projects: it must stay one.
bool plain_folder_name(const char *name)
{
    if (!name || !*name || std::strlen(name) >= MAX_FILENAME_CHARS) return false;
    const std::string text = name;
    return text != "." && text != ".." && text.find('/') == std::string::npos;
}

// An empty string stands for failure, be it folder 0 or a name that does not resolve. Export and
// freezing test for it before they write, which also covers a temporary folder that could not be
// had.
std::string full_name(short folder, const char *name = "")
{
    char out[MAX_PATH_CHARS] = "";
    return folder && path_topathname(folder, name, out) == 0 ? std::string(out) : std::string();
}

object *new_zipwell()
{
    return static_cast<object *>(object_new_typed(S("nobox"), S("zipwell"), 0, nullptr));
}

// An empty file counts as read, with out left empty; a caller that needs content has to test for
// that itself, as frozen_patcher does.
bool read_whole(const std::string &file, std::string &out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// Written beside the file under a private name and renamed over it, so that a write
// that fails leaves what was there.
bool write_whole(const std::string &file, const std::string &bytes)
{
    // The temporary lies in the target's own folder, so the rename stays on one file system and
    // replaces the old file in a single step. mkstemp fills in the X's in place, which is why it
    // gets the string's own buffer.
    std::string temporary = file + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    bool ok = true;
    // write may take fewer bytes than asked: of 10 bytes it may take 6, and the next round then
    // offers the remaining 4 from offset 6. A return of 0 counts as failure, so the loop cannot
    // spin without progress.
    for (size_t at = 0; ok && at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        ok = n > 0;
        if (ok) at += static_cast<size_t>(n);
    }
    // The call stands before "&& ok" here and in the close below, so both run even after a failed
    // write and the descriptor is released. The data is flushed before the rename puts the new
    // file in the old one's place.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), file.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

// Lowest byte first: 0x12345678 is appended as 78 56 34 12. header_chunks reads sizes back in the
// same order, so the two must change together.
void put_le32(std::string &out, uint32_t v)
{
    for (int i = 0; i < 4; i++) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Layout is a four-byte tag, a four-byte size and the data; the size counts the data alone. Four
// bytes of data therefore make a chunk of 12 bytes. The tag must have at least four characters, as
// exactly four are copied.
std::string chunk(const char *tag, const std::string &data)
{
    std::string out(tag, 4);
    put_le32(out, static_cast<uint32_t>(data.size()));
    return out + data;
}

// The chunk that tells a host what kind of device the document holds.
std::string kind_chunk(project *x)
{
    const auto kind = static_cast<uint32_t>(x->vrvdtype);
    return chunk("ampf", std::string{static_cast<char>(kind >> 24), static_cast<char>(kind >> 16),
                                     static_cast<char>(kind >> 8), static_cast<char>(kind)});
}

// The chunks of a device document before its patcher, as they stand (at most the
// first 128 bytes are read); empty when the document has none or cannot be read.
std::string header_chunks(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    char bytes[kHeaderBytes];
    in.read(bytes, sizeof bytes);
    const size_t got = static_cast<size_t>(in.gcount());
    size_t at = 0;
    // Steps from chunk to chunk until "ptch" turns up. With a 12-byte "ampf" chunk in front, at
    // goes from 0 to 4 + 8 = 12, finds the tag there and returns the first 12 bytes. The condition
    // guarantees a whole tag and size within what was read, so the short read of a small file, or
    // a file that did not open, ends the loop.
    while (at + 8 <= got) {
        if (!std::memcmp(bytes + at, "ptch", 4)) return std::string(bytes, at);
        // The bytes are made unsigned first, or one above 0x7f would spread its sign over the
        // higher bits. The top byte is widened to 32 bits unsigned before its shift, because
        // shifting it as an int could reach the sign bit.
        const uint32_t size = static_cast<unsigned char>(bytes[at + 4]) |
                              static_cast<unsigned char>(bytes[at + 5]) << 8 |
                              static_cast<unsigned char>(bytes[at + 6]) << 16 |
                              static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 7])) << 24;
        // Compared by subtraction, which cannot wrap since at + 8 <= got; adding a huge size to at
        // first could. A chunk reaching past the bytes read ends the search with an empty result.
        if (size > got - at - 8) break;
        at += 8 + size;
    }
    return std::string();
}

// The top-level items: how many, and the first.
struct TopLevel {
    long count = 0;
    dataspec *first = nullptr;
};

long count_one_toplevel(project *, dataspec *spec, project_catref *, void *data)
{
    auto *found = static_cast<TopLevel *>(data);
    // The count is raised only for top-level items, and the first is kept while the count is still
    // 0. Items flagged 0, 1, 1 give a count of 2 and the second item as first.
    if (spec->toplevel && !found->count++) found->first = spec;
    return 0;
}

TopLevel toplevel_items(project *x)
{
    TopLevel found;
    project_iterate_specs(x, count_one_toplevel, &found);
    return found;
}

// The folder and type of an item's own file; false for an embedded item or one that
// cannot be found.
bool locate_item(project *x, dataspec *item, short *folder, long *type, char *name)
{
    if (!item || item->embedded || item->path == PROJECT_DEVICE_PATH) return false;
    long local = 0;
    if (project_locate_dataspec(x, item, name, folder, &local) != 0) return false;
    return path_getruvfiletype(name, *folder, type) == 0;
}

// The patcher's document text.
bool patcher_text(object *patcher, std::string &out)
{
    char **text = nullptr;
    if (jpatcher_savetohandle(reinterpret_cast<jpatcher *>(patcher), &text) != 0 || !text) return false;
    const long length = sysmem_handlesize(text) - 1;  // it ends with a zero byte
    out.assign(*text, length > 0 ? static_cast<size_t>(length) : 0);
    sysmem_freehandle(text);
    return !out.empty();
}

// A collective holding the patcher's document under its name and every file it
// depends on, as bytes.
bool frozen_patcher(object *patcher, const char *name, std::string &out)
{
    std::string text;
    const short temp = path_tempfolder();
    if (!temp || !patcher_text(patcher, text)) return false;
    const std::string collective = std::string(name) + ".rvf";
    xpcwriter *w = xpcoll_beginwrite(collective.c_str(), temp);
    if (!w) return false;
    bool ok = xpcoll_addbytes(w, name, FILETYPE_JSON, text.data(), static_cast<int64_t>(text.size()), 0) == 0;
    // A null list is not an error: the collective then holds just the patcher's document, added
    // above ahead of its dependencies.
    if (dependencylist *list = jpatcher_getdependencylist(reinterpret_cast<jpatcher *>(patcher)))
        for (long i = 0, n = dependencylist_getsize(list); ok && i < n; i++) {
            const dependency_entry *e = dependencylist_getindex(list, i);
            ok = e && e->path && xpcoll_addfile(w, e->name->name, e->path, e->type) == 0;
        }
    if (!ok) {
        xpcoll_abortwrite(w);
        return false;
    }
    if (xpcoll_endwrite(w) != 0) return false;
    const std::string file = full_name(temp, collective.c_str());
    ok = read_whole(file, out);
    // The error_code form of remove does not throw, so a temporary file that cannot be deleted
    // does not spoil a collective already read.
    std::error_code ec;
    fs::remove(file, ec);
    return ok && !out.empty();
}

// The first of the archive's top-level names that the folder already holds; empty
// when none does (or the archive lists nothing, which unpacking then reports).
std::string existing_top_folder(object *zip, const char *archive, short folder)
{
    auto *list = static_cast<atomarray *>(object_method(zip, S("getfilelist"), archive));
    if (!list) return std::string();
    std::string found;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(list, &ac, &av);
    for (long i = 0; i < ac && found.empty(); i++) {
        auto *entry = static_cast<string *>(atom_getobj(av + i));
        const std::string name = entry ? string_getptr(entry) : "";
        const std::string top = name.substr(0, name.find('/'));
        if (!top.empty() && top != "." && top != ".." && path_exists(folder, top.c_str())) found = top;
    }
    object_free(list);
    return found;
}

// ---- messages -----------------------------------------------------------------------

void *clone_method(project *x, const char *name, long folder)
{
    return project_clone(x, name, static_cast<short>(folder));
}

long getdefaultpath_method(project *x)
{
    return project_get_defaultpath(x);
}

long exportvrvd_method(project *x)
{
    return project_do_exportvrvd(x);
}

long exportvrvdenable_method(project *x)
{
    return project_exportvrvd_enabled(x);
}

void *unpack_opener(const char *name, short path, long, long, atom *, long)
{
    return project_unpack(name, path);
}

}  // namespace

// The opener registered here is keyed on the type that project_snapshot offers for packed
// projects, so opening such an archive leads to project_unpack.
void project_export_addmethods(ruvclass *c)
{
    class_addmethod(c, M(clone_method), "clone", atomtype_cant, 0);
    class_addmethod(c, M(getdefaultpath_method), "getdefaultpath", atomtype_cant, 0);
    class_addmethod(c, M(exportvrvd_method), "exportvrvd_internal", atomtype_cant, 0);
    class_addmethod(c, M(exportvrvdenable_method), "exportvrvdenable_internal", atomtype_cant, 0);
    loader_registeropener(kProjectArchiveType, unpack_opener);
}

project *project_clone(project *x, const char *newname, short folder)
{
    if (!x) return nullptr;
    auto fail = [x] {
        object_error(&x->ob, "could not duplicate project %s", x->name->name);
        return nullptr;
    };
    // Folder 0 means the default projects folder. The tests below run left to right, so
    // path_getpath sees the new name only once plain_folder_name has accepted it.
    if (!folder) folder = project_get_defaultpath(nullptr);
    const short source = project_getprojectfolder(x);
    short existing = 0;
    // Copying over a folder of that name would replace another project with this one.
    if (!folder || !source || !project_has_path(x) || !plain_folder_name(newname) ||
        path_getpath(folder, newname, &existing) == 0)
        return fail();
    short copy = 0;
    if (path_copyfolder(source, folder, newname, 1, &copy) != 0 || !copy) return fail();
    // The copied folder still holds the document under the old project's name. Cloning "Song" as
    // "Song2" renames Song.ruvproj to Song2.ruvproj inside the copy; x's own folder is not the one
    // renamed in. A clone under the same name in another folder skips this step.
    const std::string oldfile = std::string(x->name->name) + ".ruvproj";
    const std::string newfile = std::string(newname) + ".ruvproj";
    if (oldfile != newfile && path_renamefile(oldfile.c_str(), copy, newfile.c_str()) != 0) return fail();
    dictionary *d = nullptr;
    if (dictionary_read(newfile.c_str(), copy, &d) != 0 || !d) return fail();
    dictionary_appendsym(d, S("name"), S(newname));
    object *searchpath = nullptr;
    // Entry "0" of the stored search path is not carried into the copy; the other entries stay,
    // and a document with no such dictionary passes through unchanged.
    if (dictionary_getdictionary(d, S("searchpath"), &searchpath) == RUV_ERR_NONE && searchpath)
        dictionary_deleteentry(reinterpret_cast<dictionary *>(searchpath), S("0"));
    const long written = dictionary_write(d, newfile.c_str(), copy);
    // Released before the write's result is tested, so success and failure both free the
    // dictionary.
    object_free(d);
    if (written != 0) return fail();
    project *made = project_new(S(newname), copy, PROJECT_FLAG_NOAUTOOPEN | PROJECT_FLAG_NODATABASE);
    return made ? made : fail();
}

// "Song" at 9:05:02 on day 7 of month 3, 2024 gives Song_20240307_090502.ruvzip; the device
// Echo.vrvd gives Echo_20240307_090502.vrvd.zip, its own suffix taken out first so that it does
// not appear twice. The out buffer must hold MAX_FILENAME_CHARS.
void project_snapshot_defaultname(const char *name, long device, const t_datetime *when, char *out)
{
    std::string base = name ? name : "";
    if (device) {
        const size_t at = base.find(".vrvd");
        if (at != std::string::npos) base.erase(at, 5);
    }
    std::snprintf(out, MAX_FILENAME_CHARS, "%s_%4d%02d%02d_%02d%02d%02d%s%s", base.c_str(), when->year,
                  when->month, when->day, when->hour, when->minute, when->second, device ? ".vrvd" : "",
                  device ? ".zip" : ".ruvzip");
}

void project_snapshot(project *x)
{
    if (!x) return;
    const long device = project_is_device(x);
    if (!device && !project_has_path(x)) return;
    t_datetime now{};
    systime_datetime(&now);
    char chosen[MAX_FILENAME_CHARS];
    project_snapshot_defaultname(x->name->name, device, &now, chosen);
    long types[] = {device ? kZipType : kProjectArchiveType};
    short folder = 0;
    long type = 0;
    dialog_setkey(RUV_FOURCC('p', 'Z', 'I', 'P'));
    if (saveasdialog_extended(chosen, &folder, &type, types, 1) != 0) return;
    const std::string suffix = device ? ".zip" : ".ruvzip";
    // Two names come from the user's choice: base, without the suffix, names the clone, and
    // archive, with it, names the zip. "take1" gives base "take1" and archive "take1.ruvzip";
    // choosing "take1.ruvzip" gives the same pair.
    std::string base = chosen, archive = chosen;
    if (const size_t at = base.find(suffix); at != std::string::npos) base.resize(at);
    if (archive.size() < suffix.size() ||
        archive.compare(archive.size() - suffix.size(), suffix.size(), suffix))
        archive += suffix;
    if (device) {
        // The document inside the zip is named from the project and the time taken above, not from
        // the user's choice, so renaming the archive in the dialog leaves the name of its entry
        // unchanged.
        std::string stripped = x->name->name;
        if (const size_t at = stripped.find(".vrvd"); at != std::string::npos) stripped.erase(at, 5);
        char devicename[MAX_FILENAME_CHARS];
        std::snprintf(devicename, sizeof devicename, "%s_%4d%02d%02d_%02d%02d%02d%s", stripped.c_str(),
                      now.year, now.month, now.day, now.hour, now.minute, now.second, ".vrvd");
        if (project_freezedevice_and_ziptofile(x, devicename, folder, archive.c_str()) != 0)
            object_error(&x->ob, "%s: could not create device project snapshot", x->name->name);
        return;
    }
    const short temp = path_tempfolder();
    if (!temp) return;
    // A clone left by a packing that failed before is ours to replace.
    short stale = 0;
    if (path_getpath(temp, base.c_str(), &stale) == 0) path_deletefolder(temp, base.c_str());
    project *clone = project_clone(x, base.c_str(), temp);
    if (!clone) return;
    project_consolidate(clone, 1, 0);
    // The folder id is taken while the clone object exists, for the zip step below needs it after
    // the object is freed. Freeing the object leaves its files in place; they go once the archive
    // is made.
    const short cloned = project_getprojectfolder(clone);
    object_free(clone);
    object *zip = new_zipwell();
    if (!zip) return;
    char target[MAX_PATH_CHARS] = "";
    path_topotentialname(folder, archive.c_str(), target, 0);
    const std::string source = full_name(cloned);
    if (status_of(object_method(zip, S("ruvzip"), source.c_str(), target)) == 0)
        path_deletefolder(temp, base.c_str());
    object_free(zip);
}

// Tells whether the single top-level item has a file that can be found. It looks at neither the
// device type nor the file's type, so project_do_exportvrvd may still refuse what this allows. A
// null project gives 0.
long project_exportvrvd_enabled(project *x)
{
    const TopLevel top = x ? toplevel_items(x) : TopLevel{};
    dataspec *item = top.first;
    if (top.count != 1) return 0;
    char name[MAX_PATH_CHARS];
    short folder = 0;
    long type = 0;
    return locate_item(x, item, &folder, &type, name) ? 1 : 0;
}

// Returns -1 when no device type is set and 0 at the other exits, a cancelled dialog and a failed
// write included; a failed write is told through object_error.
long project_do_exportvrvd(project *x)
{
    if (!x) return 0;
    const TopLevel top = toplevel_items(x);
    dataspec *item = top.first;
    if (top.count != 1) {
        object_error(nullptr, "Project needs to have exactly one top-level patcher.");
        return 0;
    }
    if (!x->vrvdtype) {
        object_error(nullptr, "Please define a Ruv for Vell device type in the Project Inspector");
        return -1;
    }
    char name[MAX_PATH_CHARS];
    short folder = 0;
    long type = 0;
    long types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, TYPELIST_PATCHERS, &count);
    if (!locate_item(x, item, &folder, &type, name) || !typelist_included(type, types, count)) return 0;
    auto *patcher = static_cast<object *>(fileload_type(name, folder, type));
    if (!patcher) return 0;
    char chosen[MAX_FILENAME_CHARS];
    std::snprintf(chosen, sizeof chosen, "%s.vrvd", x->name->name);
    long vrvd[] = {FILETYPE_DEVICE};
    short dest = 0;
    long chosen_type = 0;
    saveas_promptset("Export as Ruv for Vell Device...");
    saveas_autoextension(1);
    saveas_setselectedtype(FILETYPE_DEVICE);
    dialog_setkey(FILETYPE_DEVICE);
    if (saveasdialog_extended(chosen, &dest, &chosen_type, vrvd, 1) == 0) {
        // Contents and search path are taken from x as dictionaries, so the device project gets
        // items and entries of its own. Both dictionaries belong to this function and are freed
        // below whether or not the device was made.
        dictionary *contents = project_serialize_contents(x, 1);
        dictionary *searchpath = project_serialize_searchpath(x);
        if (project *device = project_newfromdevicepatcher(S(chosen), patcher)) {
            device->path = x->path;
            device->vrvdtype = x->vrvdtype;
            device->browsertext = x->browsertext;
            device->readonly = x->readonly;
            device->devpathtype = x->devpathtype;
            device->devpath = x->devpath;
            object_obex_chuck(patcher, S("##vrvd##"));
            // The search path is restored and the cache rebuilt before the items come in, because
            // an item records whether its file was found at the time it is made.
            if (searchpath) project_deserialize_searchpath(device, searchpath);
            project_searchpath_addself(device);
            project_pathcache_rebuild(device);
            if (contents) project_deserialize_contents(device, contents);
        }
        if (contents) object_free(contents);
        if (searchpath) object_free(searchpath);
        // Set before patcher_text, so the patcher already carries the mark when its document is
        // saved.
        object_obex_storelong(patcher, S("frozen"), 1);
        std::string text;
        ruv_handle document = patcher_text(patcher, text)
                                  ? vrvd_build(static_cast<uint32_t>(x->vrvdtype), nullptr, text.data(),
                                               static_cast<long>(text.size()))
                                  : nullptr;
        const std::string file = full_name(dest, chosen);
        // The tests short-circuit: a null document is never dereferenced, and nothing is written
        // when the destination has no full name.
        if (!document || file.empty() ||
            !write_whole(file, std::string(*document, sysmem_handlesize(document))))
            object_error(&x->ob, "%s: could not write %s", x->name->name, chosen);
        if (document) sysmem_freehandle(document);
    }
    object_free(patcher);
    return 0;
}

// A null result does not mean that nothing was unpacked: the files may be in the projects folder
// while opening is switched off, the archive named no document, or the load failed.
project *project_unpack(const char *name, short path)
{
    object *zip = new_zipwell();
    if (!zip) return nullptr;
    char archive[MAX_PATH_CHARS] = "", dest[MAX_PATH_CHARS] = "";
    const short projects = project_get_defaultpath(nullptr);
    if (path_toabsolutesystempath(path, name, archive) != 0 || !projects ||
        path_topotentialname(projects, "", dest, 0) != 0) {
        object_free(zip);
        return nullptr;
    }
    std::string folder = dest;
    // The destination is handed over with a closing slash: "/work/Projects" becomes
    // "/work/Projects/", and one that already ends in a slash is left alone.
    if (folder.empty() || folder.back() != '/') folder += "/";
    // Unpacking writes over files of the same names: a project already there would be
    // replaced, file by file, by the archive's older copy.
    if (const std::string taken = existing_top_folder(zip, archive, projects); !taken.empty()) {
        object_error(nullptr, "could not unpack %s: the projects folder already holds %s", name,
                     taken.c_str());
        object_free(zip);
        return nullptr;
    }
    char document[MAX_PATH_CHARS] = "";
    short unpacked = 0;
    const long result =
        status_of(object_method(zip, S("unruvzip"), archive, folder.c_str(), document, &unpacked));
    object_free(zip);
    if (result != 0) return nullptr;
    auto *app = static_cast<object *>(S("ruv")->thing);
    // With no usable application object the setting is not consulted and the project is opened;
    // only an application whose openruvzip is 0 holds it back.
    if ((app && !object_isnogood(app) && !object_attr_getlong(app, S("openruvzip"))) || !document[0])
        return nullptr;
    project *x = project_load(document, unpacked);
    if (x) recent_add(document, unpacked, kProjectType, 0);
    return x;
}

// Writes the frozen device as a temporary document, zips it and removes it whatever the zip
// returned. The result is 0 or -1; telling the user is left to the caller.
long project_freezedevice_and_ziptofile(project *x, const char *devicename, short folder,
                                        const char *archivename)
{
    if (!x || !x->owner || !devicename || !*devicename || !archivename || !*archivename) return -1;
    symbol *own = jpatcher_get_filepath(x->owner);
    std::string header;
    // Header chunks of the device's existing document are reused as they stand. A patcher without
    // a file path, or a document that yields none, gets a single kind chunk made from the
    // project's device type instead.
    if (own && *own->name) {
        const std::string file = (fs::path(own->name).parent_path() / x->name->name).string();
        header = header_chunks(file);
    }
    if (header.empty()) header = kind_chunk(x);
    std::string collective;
    const short temp = path_tempfolder();
    symbol *file = jpatcher_get_filename(x->owner);
    const char *entry = file && *file->name ? file->name : x->name->name;
    const std::string written = full_name(temp, devicename);
    // The document is the header followed by one "ptch" chunk: a 12-byte header and a collective
    // of 1000 bytes make 12 + 8 + 1000 = 1020 bytes. An empty written also catches the case of no
    // temporary folder.
    if (written.empty() || !frozen_patcher(x->owner, entry, collective) ||
        !write_whole(written, header + chunk("ptch", collective)))
        return -1;
    char target[MAX_PATH_CHARS] = "";
    path_topotentialname(folder, archivename, target, 0);
    object *zip = new_zipwell();
    const long result = zip ? status_of(object_method(zip, S("zip"), written.c_str(), target)) : -1;
    if (zip) object_free(zip);
    std::error_code ec;
    fs::remove(written, ec);
    return result == 0 ? 0 : -1;
}
