// Image surfaces and files: reading image files by name and folder (collective files
// through a temporary copy), the outside picture service and video library as the
// readers of last resort, writing PNG and JPEG files, bundle resources, and the table
// of readable image types.
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

#include "graphics/jgraphics/file_access.h"
#include "graphics/jgraphics/image_codecs.h"
#include "graphics/jgraphics/image_surface_internal.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using ruv_jgraphics::native_path;
using ruv_jgraphics::TemporaryCopy;

// Only plain files are read whole: a device or a pipe might never end.
bool is_file(const std::string &path)
{
    struct stat st;
    // The lookup follows links, so a link to a plain file counts as one. A folder, or a path that
    // cannot be looked up, gives false.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Null means only that this reader has no image for the path: the caller then goes on to the next
// reader.
t_jsurface *read_image_file(const std::string &native)
{
    juce::MemoryBlock bytes;
    if (!is_file(native) || !juce::File(native).loadFileAsData(bytes)) return nullptr;
    // Both bounds count here: 16384 by 8192 is exactly 2^27 pixels and may pass, while 16384 by
    // 16384 keeps the side bound but has 2^28 pixels and is refused.
    juce::Image image = ruv_image::decode(bytes.getData(), bytes.getSize());
    if (!image.isValid()) return nullptr;
    // A JPEG has no alpha channel. The conversion gives surfaces made here one format, while
    // jgraphics_image_surface_create_from_filedata keeps the format of the reader.
    if (!image.hasAlphaChannel()) image = image.convertedToFormat(juce::Image::ARGB);
    return jgraphics_surface_new(image);
}

// Writes through a private file beside the target, renamed over it only once complete:
// a failed write leaves the old file as it was.
long write_image_file(t_jsurface *s, const char *filename, short path,
                      const std::function<bool(juce::OutputStream &)> &write)
{
    // The result is 0 for a file written and -1 for any failure. These checks come before any file
    // is touched, and the write functions rely on them when they use s->image.
    if (!s || !s->image.isValid() || !filename) return -1;
    const std::string native = native_path(filename, path, true);
    if (native.empty()) return -1;
    const juce::File target(native);
    // The temporary object deletes its file when it goes out of scope, so the early returns below
    // leave nothing behind. Being in the target's folder, the file can be put in place by a rename
    // within one file system.
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner block closes the stream before the mode is copied and the file is renamed.
        // 32768 is the size of the stream's buffer in bytes.
        juce::FileOutputStream out(temporary.getFile(), 32768);
        if (out.failedToOpen() || !write(out)) return -1;
        // The last bytes can still sit in the buffer when write returns true, so a full disk may
        // show only now. The status has to be read after the flush.
        out.flush();
        if (out.getStatus().failed()) return -1;
    }
    // The rename puts a new file in the place of the old one, whose permissions would be lost with
    // it. The mask keeps the mode bits and drops the file type: 0100644 becomes 0644. With no old
    // file the new one keeps the mode it was created with.
    struct stat old;
    if (stat(native.c_str(), &old) == 0)
        chmod(temporary.getFile().getFullPathName().toRawUTF8(), old.st_mode & 07777);
    return temporary.overwriteTargetFileWithTemporary() ? 0 : -1;
}

// A bundle's folder from its absolute path or its name along the search path.
std::string bundle_folder(const char *bundle)
{
    if (!bundle || !*bundle) return {};
    // An absolute path is taken as it stands, without the suffix and without a look at the disk.
    // If there is no such folder, the later search for the resource finds nothing.
    if (bundle[0] == '/') return bundle;
    std::string name = bundle;
    const size_t suffix = std::strlen(BUNDLE_SUFFIX);
    // The length is compared first because name.size() - suffix is unsigned and would wrap round
    // for a name shorter than the suffix.
    if (name.size() < suffix || name.compare(name.size() - suffix, suffix, BUNDLE_SUFFIX) != 0)
        name += BUNDLE_SUFFIX;
    // The copy below has no bound of its own: this test keeps one place for the ending zero, so
    // the longest name that passes has MAX_PATH_CHARS - 1 characters.
    if (name.size() >= MAX_PATH_CHARS) return {};
    char found[MAX_PATH_CHARS];
    std::strcpy(found, name.c_str());
    const long types[1] = {FILETYPE_BUNDLE};
    short path = 0;
    long type = 0;
    if (locatefile_extended(found, &path, &type, types, 1) != 0) return {};
    return native_path(found, path, false);
}

// A resource is a file of the bundle's Resources folder: names never reach outside it.
bool plain_file_name(const char *name)
{
    // The name ".." holds no slash and passes, but is_file refuses the folder it leads to.
    return name && *name && !std::strchr(name, '/');
}

// True while jgraphics_image_surface_create_from_tzl_movie is at work: a call made from inside
// that work gets null instead of starting a second movie.
bool g_reading_movie = false;

using picture_installed_fn = long (*)(long);
using picture_reader_fn = t_jsurface *(*)(const char *, short);
// Kept from the first lookup that finds the reader. While it is null, each call looks again, so a
// service that registers late is still found.
picture_reader_fn g_picture_reader = nullptr;

}  // namespace

// Tries three readers in turn and returns the first surface: the toolkit's decoder, the picture
// service, the movie library. A path above 0 is read through a temporary copy, a path below 0
// directly, and 0 is refused.
t_jsurface *jgraphics_image_surface_create_from_file(const char *filename, short path)
{
    // A longer name would be read cut, as another file.
    if (path == 0 || !filename || std::strlen(filename) >= MAX_PATH_CHARS) return nullptr;
    const char *name = filename;
    // Declared outside the branch because name and path may come from it and the readers below use
    // them: it has to live until the last reader is done.
    TemporaryCopy copy;
    if (path > 0) {
        if (!copy.make(path, filename)) {
            error("jgraphics_image_surface_create_from_file: unable to write temp file");
            return nullptr;
        }
        name = copy.name();
        path = copy.path();
    }
    const std::string native = native_path(name, path, false);
    if (native.empty()) return nullptr;
    if (t_jsurface *s = read_image_file(native)) return s;
    // The picture service takes the name and folder number, which by now may be those of the
    // temporary copy. The movie library takes the full native path.
    if (t_jsurface *s = jgraphics_image_surface_create_from_qtfile(name, path)) return s;
    return jgraphics_image_surface_create_from_tzl_movie(native.c_str());
}

// The service is reached through two symbols whose thing holds a function pointer. Whether it is
// installed is asked on each call, even when the reader is already known.
t_jsurface *jgraphics_image_surface_create_from_qtfile(const char *filename, short path)
{
    auto installed = reinterpret_cast<picture_installed_fn>(gensym("picturekeep_qt_installed")->thing);
    if (!installed || !installed(0)) return nullptr;
    if (!g_picture_reader)
        g_picture_reader = reinterpret_cast<picture_reader_fn>(
            gensym("picturekeep_image_surface_create_from_qtfile")->thing);
    return g_picture_reader ? g_picture_reader(filename, path) : nullptr;
}

t_jsurface *jgraphics_image_surface_create_from_tzl_movie(const char *fullpath)
{
    if (g_reading_movie || !fullpath) return nullptr;
    // From here to the reset at the end there must be no early return: a flag left set would make
    // every later call give null.
    g_reading_movie = true;
    t_jsurface *surface = nullptr;
    void *box = object_new_typed(gensym("box"), gensym("tzl.movie"), 0, nullptr);
    using library_object_fn = void *(*)(void *);
    // The library entry is asked for only once there is a box and obex_tzl_init has succeeded.
    // Otherwise the function pointer stays null and the movie part is skipped.
    auto library_object = reinterpret_cast<library_object_fn>(
        box && obex_tzl_init() ? obex_tzl_entry(TZL_ENTRY_OBEX_TZLOB_GET) : nullptr);
    if (void *movie = library_object ? library_object(box) : nullptr) {
        object_attr_setchar(movie, gensym("forceloadwithengine"), 1);
        atom args[4], result;
        atom_setsym(args, gensym(fullpath));
        atom_setfloat(args + 1, 0);
        atom_setlong(args + 2, 0);
        atom_setlong(args + 3, 0);
        // Gives the result a known type, so a method that succeeds without setting it fails the
        // symbol test below and is not read as a surface.
        atom_setlong(&result, 0);
        // The library hands the surface back as the pointer of a symbol atom.
        if (object_method_typed(movie, gensym("frameasjsurface"), 4, args, &result) == 0 &&
            result.type == atomtype_sym && result.value.v_sym)
            surface = reinterpret_cast<t_jsurface *>(result.value.v_sym);
        // The movie is disposed of whether or not it gave a frame, and before the box that holds
        // it is freed.
        object_method(movie, gensym("dispose"));
    }
    if (box) object_free(box);
    g_reading_movie = false;
    return surface;
}

// A dpi of 0 or less writes the file without a pixel density.
long jgraphics_image_surface_writepng(t_jsurface *s, const char *filename, short path, long dpi)
{
    // The function runs before write_image_file returns and after it has checked the surface, so s
    // can be used here without a test.
    return write_image_file(s, filename, path, [s, dpi](juce::OutputStream &out) {
        return ruv_image::write_png(s->image, out, double(dpi));
    });
}

long jgraphics_image_surface_writejpeg(t_jsurface *s, const char *filename, short path)
{
    return write_image_file(s, filename, path, [s](juce::OutputStream &out) {
        // JPEG has no alpha channel, so the image is brought to RGB first; the surface itself
        // keeps its format. Quality 1 is the top of the range, unlike the writer's default used
        // for file data in memory.
        const juce::Image opaque =
            s->image.hasAlphaChannel() ? s->image.convertedToFormat(juce::Image::RGB) : s->image;
        return ruv_image::write_jpeg(opaque, out, 1.0f);
    });
}

// The return value is 0 on every path, so it does not tell success from failure. The two outputs
// are written only on success: callers set them to null and 0 beforehand and look at them
// afterwards. The block is then the caller's, to be freed with sysmem_freeptr.
long jgraphics_get_resource_data(const char *bundle, const char *name, long ntypes, atom *types, void **data,
                                 unsigned long *datasize)
{
    if (!plain_file_name(name) || !data || !datasize) return 0;
    const std::string folder = bundle_folder(bundle);
    if (folder.empty()) return 0;
    const std::string stem = folder + "/Resources/" + name;
    std::string found;
    // The types are tried in the order given and the bare name last. For "logo" with png and jpg
    // that means logo.png, logo.jpg, then logo. A null type list goes straight to the bare name.
    for (long i = 0; i < ntypes && types && found.empty(); ++i) {
        symbol *type = atom_getsym(types + i);
        // The type becomes part of the path too, so it must keep the same rule as the name. An
        // empty type or one with a slash is passed over.
        if (!plain_file_name(type->name)) continue;
        if (is_file(stem + "." + type->name)) found = stem + "." + type->name;
    }
    if (found.empty() && is_file(stem)) found = stem;
    juce::MemoryBlock bytes;
    if (found.empty() || !juce::File(found).loadFileAsData(bytes)) return 0;
    void *block = sysmem_newptr(long(bytes.getSize()));
    if (!block) return 0;
    // An empty file may have no data pointer, which memcpy must not be given even for 0 bytes.
    if (bytes.getSize()) std::memcpy(block, bytes.getData(), bytes.getSize());
    *data = block;
    *datasize = (unsigned long)bytes.getSize();
    return 0;
}

t_jsurface *jgraphics_image_surface_create_from_resource(const char *bundle, const char *resname)
{
    atom types[2];
    atom_setsym(types, gensym("png"));
    atom_setsym(types + 1, gensym("jpg"));
    void *data = nullptr;
    unsigned long size = 0;
    jgraphics_get_resource_data(bundle, resname, 2, types, &data, &size);
    // The size, set to 0 above, is what shows that a resource was found. The block is decoded in
    // place and so is freed only afterwards, also when no image came of it.
    t_jsurface *s = size ? jgraphics_image_surface_create_from_filedata(data, size) : nullptr;
    if (data) sysmem_freeptr(data);
    return s;
}

// With the picture service registered, every name counts as readable, even null. Otherwise the
// result is the image bit of the file's flags: test it for nonzero, not for 1.
long jgraphics_image_file_supported(const char *filename, void *)
{
    if (gensym("picturekeep_image_surface_create_from_qtfile")->thing) return 1;
    return filename ? (fileformat_getflags(filename) & FILEFORMAT_FLAG_IMAGE) : 0;
}

void jgraphics_getfiletypes(void *, short *count, long **types, char *alloc)
{
    // One table shared by all callers, who get a pointer to it and not a copy. The 0 in alloc goes
    // with that: there is nothing for them to free.
    static long table[] = {
        RUV_FOURCC('M', 'o', 'o', 'V'), RUV_FOURCC('s', 'o', 'o', 'V'), RUV_FOURCC('T', 'V', 'e', 'x'),
        RUV_FOURCC('M', 'P', 'G', ' '), RUV_FOURCC('M', 'P', 'E', 'G'), RUV_FOURCC('V', 'f', 'W', ' '),
        RUV_FOURCC('d', 'v', 'c', '!'), RUV_FOURCC('F', 'L', 'I', ' '), RUV_FOURCC('G', 'I', 'F', 'f'),
        RUV_FOURCC('B', 'I', 'N', 'A'), RUV_FOURCC('q', 'm', 'e', 'd'), RUV_FOURCC('C', 'a', 'c', 'h'),
        RUV_FOURCC('S', 'W', 'F', 'L'), RUV_FOURCC('R', 'T', 'S', 'P'), RUV_FOURCC('S', 'D', 'P', ' '),
        RUV_FOURCC('S', 'w', 'a', 'T'), RUV_FOURCC('.', 'S', 'M', 'I'), RUV_FOURCC('J', 'P', 'E', 'G'),
        RUV_FOURCC('3', 'D', 'M', 'F'), RUV_FOURCC('M', 'P', 'G', 'v'), RUV_FOURCC('M', 'P', 'G', 'x'),
        RUV_FOURCC('B', 'M', 'P', ' '), RUV_FOURCC('8', 'B', 'P', 'S'), RUV_FOURCC('P', 'N', 'G', 'f'),
        RUV_FOURCC('P', 'N', 'G', ' '), RUV_FOURCC('q', 'd', 'g', 'x'), RUV_FOURCC('q', 't', 'i', 'f'),
        RUV_FOURCC('S', 'G', 'I', ' '), RUV_FOURCC('T', 'P', 'I', 'C'), RUV_FOURCC('T', 'I', 'F', 'F'),
        RUV_FOURCC('F', 'L', 'I', ' '), RUV_FOURCC('P', 'I', 'C', 'S'), RUV_FOURCC('P', 'I', 'C', 'T'),
        RUV_FOURCC('s', 'v', 'g', ' '),
    };
    // Stops the build when an entry is added or dropped without changing the number here. The
    // count also has to fit the short it is returned in.
    static_assert(sizeof table / sizeof table[0] == 34);
    if (count) *count = short(sizeof table / sizeof table[0]);
    if (types) *types = table;
    if (alloc) *alloc = 0;
}
