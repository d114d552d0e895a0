// Texture sources in main memory: image files read through the engine's matrix wrapper
// ("read", the `file` attribute; names ending in ".exr" through the EXR reader) and 2D
// image surfaces ("fromsurface"). Both land in the cache matrix for the next bind. The
// engine reaches image files and surfaces through the readers installed here.
#include <climits>
#include <cstring>
#include <string>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/jgraphics.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "tzl_gltexcommon.h"

namespace {

// Fills the matrix with the surface's pixels: 4 planes of char, alpha first.
long surfaceToMatrix(void *surface, void *matrix)
{
    auto *s = static_cast<t_jsurface *>(surface);
    const long width = jgraphics_image_surface_get_width(s), height = jgraphics_image_surface_get_height(s);
    if (width < 1 || height < 1 || !matrix) return TZL_ERR_GENERIC;
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = S().char_;
    info.planecount = 4;
    info.dimcount = 2;
    info.dim[0] = width;
    info.dim[1] = height;
    info.flags = 8;
    t_tzl_matrix_info now;
    tzl_object_method(matrix, S().getinfo, &now);
    if (now.type != info.type || now.planecount != 4 || now.dimcount != 2 || now.dim[0] != width ||
        now.dim[1] != height) {
        auto copy = info;
        tzl_object_method(matrix, S().setinfo, &copy);
    }
    char *data = nullptr;
    tzl_object_method(matrix, S().getinfo, &now);
    tzl_object_method(matrix, S().getdata, &data);
    if (!data || now.dim[0] != width || now.dim[1] != height || now.planecount != 4)
        return TZL_ERR_OUT_OF_MEMORY;
    const auto level = [](double v) {
        return static_cast<unsigned char>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255 + 0.5);
    };
    for (long y = 0; y < height; ++y) {
        auto *cell = reinterpret_cast<unsigned char *>(data + y * now.dimstride[1]);
        for (long x = 0; x < width; ++x, cell += now.dimstride[0]) {
            jrgba c;
            jgraphics_image_surface_get_pixel(s, x, y, &c);
            cell[0] = level(c.alpha);
            cell[1] = level(c.red);
            cell[2] = level(c.green);
            cell[3] = level(c.blue);
        }
    }
    return TZL_ERR_NONE;
}

// Finds the file by its full name or along the search path and reads it as an image.
long fileToMatrix(const char *name, void *matrix)
{
    if (!name || std::strlen(name) >= MAX_PATH_CHARS) return TZL_ERR_GENERIC;
    char file[MAX_PATH_CHARS];
    short path = 0;
    bool found = false;
    if (name[0] == '/') {
        found = path_frompathname(name, &path, file) == 0;
    } else {
        std::strncpy(file, name, sizeof file - 1);
        file[sizeof file - 1] = '\0';
        long type = 0;
        found = locatefile_extended(file, &path, &type, nullptr, 0) == 0;
    }
    t_jsurface *surface = found ? jgraphics_image_surface_create_from_file(file, path) : nullptr;
    if (!surface) return TZL_ERR_GENERIC;
    const long status = surfaceToMatrix(surface, matrix);
    jgraphics_surface_destroy(surface);
    return status;
}

bool endsWithExr(symbol *name)
{
    const size_t n = name && name->name ? std::strlen(name->name) : 0;
    return n >= 4 && std::strcmp(name->name + n - 4, ".exr") == 0;
}

// The EXR reader class, loaded once a process (tried again while it is missing).
bool exrReaderLoaded()
{
    static bool loaded = false;
    if (loaded) return true;
    if (void *instance = newinstance(gensym("tzl.openexr"), 0, nullptr)) {
        freeobject(static_cast<object *>(instance));
        // The engine's own table first: a lookup in the kernel's "tazzle" name space
        // of a class the engine does not know would start its GL.
        loaded = tzl_class_findbyname(gensym("tzl_openexr")) != nullptr ||
                 class_findbyname(gensym("tazzle"), gensym("tzl_openexr")) != nullptr;
    }
    return loaded;
}

// Reads an EXR file into the wrapper's matrix through the outside reader.
long readExr(tzl_gl_texture *x, void *wrapper, long argc, atom *argv)
{
    void *reader = exrReaderLoaded() ? tzl_object_new(gensym("tzl_openexr")) : nullptr;
    if (!reader) {
        object_error(asObject(x),
                     "tzl.gl.texture: unable to load OpenEXR file. requires tzl.openexr in search path");
        return TZL_ERR_GENERIC;
    }
    tzl_attr_setlong(reader, gensym("verbose"), 0);
    tzl_object_method_typed(reader, gensym("read"), argc, argv, nullptr);
    void *in = tzl_object_new(gensym("tzl_linklist")), *out = tzl_object_new(gensym("tzl_linklist"));
    long status = TZL_ERR_NONE;
    if (!in || !out) {
        object_error(asObject(x), "tzl.gl.texture: unable to load file: out of memory!");
        status = TZL_ERR_GENERIC;
    } else {
        tzl_object_method(out, gensym("append"), tzl_object_method(wrapper, gensym("getmatrix")));
        status = reinterpret_cast<long>(tzl_object_method(reader, gensym("matrix_calc"), in, out));
    }
    for (void *list : {in, out}) {
        if (!list) continue;
        tzl_object_method(list, gensym("chuck"));
        tzl_object_free(list);
    }
    tzl_object_free(reader);
    return status;
}

void *readTyped(tzl_gl_texture *x, symbol *s, long argc, atom *argv, atom *rv)
{
    atom args[2];
    atom_setsym(&args[0], argc > 0 && argv ? atom_getsym(argv) : S().empty);
    atom_setsym(&args[1], argc > 1 && argv ? atom_getsym(argv + 1) : S().empty);
    if (argc > 1 && argv && atom_gettype(argv + 1) != atomtype_sym) args[1] = argv[1];
    const long n = std::min(argc, 2L);
    const long status = tzl_gl_texture_read(x, s, n, args);
    if (rv) {
        atom result[2];
        result[0] = args[0];
        atom_setlong(&result[1], status == TZL_ERR_NONE ? 1 : 0);
        atom_setobj(rv, atomarray_new(2, result));
    }
    return nullptr;
}

void *fromsurfaceMethod(tzl_gl_texture *x, void *surface)
{
    return reinterpret_cast<void *>(tzl_gl_texture_fromsurface(x, surface));
}

}  // namespace

extern "C" {

void tzl_gl_texture_install_image_readers(void)
{
    tzl_engine_set_image_readers(fileToMatrix, surfaceToMatrix);
}

long tzl_gl_texture_read(tzl_gl_texture *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    void *wrapper = tzl_object_new(gensym("tzl_matrix_wrapper"));
    if (!wrapper) {
        object_error(asObject(x), "tzl.gl.texture: unable to load file: out of memory!");
        return TZL_ERR_GENERIC;
    }
    symbol *name = argc > 0 && argv ? atom_getsym(argv) : nullptr;
    long status = TZL_ERR_GENERIC;
    const bool exr = endsWithExr(name);
    if (exr) {
        status = readExr(x, wrapper, argc, argv);
    } else {
        atom answer;
        atom_setlong(&answer, TZL_ERR_GENERIC);
        tzl_object_method_typed(wrapper, gensym("importmovie"), argc, argv, &answer);
        if (atom_gettype(&answer) == atomtype_obj) {
            // An importer that answers with an object hands it over.
            if (void *o = atom_getobj(&answer)) tzl_object_free(o);
            status = TZL_ERR_NONE;
        } else {
            status = atom_getlong(&answer);
        }
    }
    // A file that could not be read leaves the image as it was.
    if (status == TZL_ERR_NONE) {
        atom m;
        atom_setsym(&m, tzl_attr_getsym(wrapper, gensym("name")));
        status = tzl_gl_texture_tzl_matrix(x, nullptr, 1, &m);
    } else if (!exr) {  // the EXR path has said what went wrong
        object_error(asObject(x), "tzl.gl.texture: unable to read file %s",
                     name && name->name && *name->name ? name->name : "<null>");
    }
    tzl_object_free(wrapper);
    if (name && status == TZL_ERR_NONE) x->file = name;
    return status;
}

ruv_err tzl_gl_texture_file_set(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    symbol *name = atom_getsym(argv);
    if (!tzl_gl_texture_sym_nonempty(name) || name == x->file) return 0;
    x->file = name;
    tzl_gl_texture_read(x, nullptr, argc, argv);
    x->file = name;
    return 0;
}

long tzl_gl_texture_fromsurface(tzl_gl_texture *x, void *surface)
{
    if (!x || !surface) return TZL_ERR_INVALID_PTR;
    if (!x->cache_matrix) {
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        info.flags = 8;
        x->cache_matrix = tzl_object_new(S().tzl_matrix, &info);
        if (!x->cache_matrix) return TZL_ERR_OUT_OF_MEMORY;
    }
    t_tzl_matrix_info before;
    tzl_object_method(x->cache_matrix, S().getinfo, &before);
    const long status =
        reinterpret_cast<long>(tzl_object_method(x->cache_matrix, gensym("from_image_surface"), surface));
    if (status) return status;
    auto *s = static_cast<t_jsurface *>(surface);
    if (jgraphics_image_surface_get_width(s) != before.dim[0] ||
        jgraphics_image_surface_get_height(s) != before.dim[1] || before.planecount != 4 ||
        before.type != S().char_)
        x->storage_dirty = 1;
    // The cells are argb chars: they upload packed as a 4-plane char matrix does.
    if (x->colormode_flags != TZL_GL_RGBA) x->storage_dirty = 1;
    x->colormode_flags = TZL_GL_RGBA;
    x->upload_pending = 1;
    return TZL_ERR_NONE;
}

method tzl_gl_texture_read_typed_method(void)
{
    return reinterpret_cast<method>(readTyped);
}

method tzl_gl_texture_fromsurface_method(void)
{
    return reinterpret_cast<method>(fromsurfaceMethod);
}

}  // extern "C"
