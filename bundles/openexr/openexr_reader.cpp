// The EXR reader "tzl_openexr" of the video-matrix engine: "read" (file name) loads an
// OpenEXR image, "matrix_calc" (input list, output list) writes it into the first
// matrix of the output list as 4 planes of float32 in the engine's plane order (alpha,
// red, green, blue; an image without alpha reads 1), and "verbose" posts what it read.
// The bundle also makes the box class "tzl.openexr", by whose name it is loaded.
#include <ImfArray.h>
#include <ImfRgbaFile.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

// A side beyond this is refused before anything is allocated.
constexpr long kMostSide = 32768;

// The object header has to stay first, because the engine handles the record through a pointer to
// it. Between calls cells is either empty, with both sides 0, or holds exactly width * height * 4
// floats.
struct Reader {
    object ob;
    long verbose;
    // Held by pointer because the record comes from the engine's allocator, which runs no C++
    // constructors; reader_new makes the vector and reader_free deletes it.
    std::vector<float> *cells;  // alpha, red, green, blue per pixel, top row first
    long width;
    long height;
};

struct Box {
    object ob;
};

// Both pointers also tell ext_main which classes are already registered.
t_tzl_class *g_reader_class = nullptr;
ruvclass *g_box_class = nullptr;

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(fn);
}

// The file's full name: as given when it starts with "/", else found along the search
// path; empty when there is none.
std::string fullName(const char *name)
{
    // Refusing overlong names here means that the copy into the fixed buffer below can't cut one
    // short and look up a different file.
    if (!name || !*name || std::strlen(name) >= MAX_PATH_CHARS) return {};
    if (name[0] == '/') return access(name, R_OK) == 0 ? std::string(name) : std::string();
    char file[MAX_PATH_CHARS];
    std::strncpy(file, name, sizeof file - 1);
    file[sizeof file - 1] = '\0';
    short path = 0;
    long type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0) return {};
    char full[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(path, file, full) != 0) return {};
    return full;
}

void *reader_new()
{
    auto *x = static_cast<Reader *>(tzl_object_alloc(g_reader_class));
    if (x) x->cells = new std::vector<float>();
    return x;
}

void reader_free(Reader *x)
{
    delete x->cells;
    x->cells = nullptr;
}

// Returns null on success and failure alike; a failure shows as a posted error and as an empty
// reader.
void *reader_read(Reader *x, symbol *, long argc, atom *argv)
{
    // The old image goes first, so after a failed read matrix_calc reports an error instead of
    // delivering the previous picture.
    x->cells->clear();
    x->width = x->height = 0;
    symbol *name = argc > 0 && argv ? atom_getsym(argv) : nullptr;
    const char *text = name && name->name ? name->name : "";
    const std::string file = fullName(text);
    if (file.empty()) {
        object_error(&x->ob, "tzl.openexr: can't find file %s", text);
        return nullptr;
    }
    // OpenEXR reports trouble by throwing, as do failed allocations, and an exception must not
    // travel into the engine that called this method.
    try {
        Imf::RgbaInputFile in(file.c_str());
        const Imath::Box2i window = in.dataWindow();
        // Both corners of the data window belong to the image, hence the 1: columns 0 to 1919 are
        // 1920 wide.
        const long width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
        if (width < 1 || height < 1 || width > kMostSide || height > kMostSide) {
            object_error(&x->ob, "tzl.openexr: %s: unsupported image size %ld x %ld", text, width, height);
            return nullptr;
        }
        Imf::Array2D<Imf::Rgba> pixels(height, width);
        // OpenEXR finds a pixel at base + x + y * width using the file's own coordinates, which
        // need not start at 0. The base is moved back to match: with a window starting at (10, 5)
        // and width 100 it lies 510 before the array, and pixel (10, 5) falls on pixels[0][0].
        in.setFrameBuffer(&pixels[0][0] - window.min.x - window.min.y * width, 1, static_cast<size_t>(width));
        in.readPixels(window.min.y, window.max.y);
        x->cells->resize(static_cast<size_t>(width * height * 4));
        float *out = x->cells->data();
        for (long y = 0; y < height; ++y)
            for (long c = 0; c < width; ++c, out += 4) {
                const Imf::Rgba &p = pixels[y][c];
                out[0] = p.a;
                out[1] = p.r;
                out[2] = p.g;
                out[3] = p.b;
            }
        // Set only once the cells are complete, so an exception before this point leaves both
        // sides at 0.
        x->width = width;
        x->height = height;
        if (x->verbose) object_post(&x->ob, "tzl.openexr: read %s, %ld x %ld", text, width, height);
    } catch (const std::exception &e) {
        x->cells->clear();
        object_error(&x->ob, "tzl.openexr: unable to read %s: %s", text, e.what());
    }
    return nullptr;
}

void *reader_matrix_calc(Reader *x, void *, void *outputs)
{
    void *matrix = outputs ? tzl_object_method(outputs, gensym("getindex"), 0L) : nullptr;
    // No output matrix, or no image read yet.
    if (!matrix || x->cells->empty()) return reinterpret_cast<void *>(TZL_ERR_GENERIC);
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = gensym("float32");
    info.planecount = 4;
    info.dimcount = 2;
    info.dim[0] = x->width;
    info.dim[1] = x->height;
    tzl_object_method(matrix, gensym("setinfo"), &info);
    char *data = nullptr;
    // The info is read back because the matrix may not have accepted the request, and because the
    // copy needs the strides it really uses. A different size, type or plane count ends the call
    // before anything is written.
    tzl_object_method(matrix, gensym("getinfo"), &info);
    tzl_object_method(matrix, gensym("getdata"), &data);
    if (!data || info.dim[0] != x->width || info.dim[1] != x->height || info.planecount != 4 ||
        info.type != gensym("float32"))
        return reinterpret_cast<void *>(TZL_ERR_OUT_OF_MEM);
    // The source is packed, but matrix rows may be padded, so each cell is addressed by stride. In
    // an image 3 wide, the cell at row 2, column 1 comes from float 28 and goes to byte 2 *
    // dimstride[1] + dimstride[0].
    const float *from = x->cells->data();
    for (long y = 0; y < x->height; ++y)
        for (long c = 0; c < x->width; ++c, from += 4)
            std::memcpy(data + y * info.dimstride[1] + c * info.dimstride[0], from, 4 * sizeof(float));
    return nullptr;
}

void *box_new(symbol *, long, atom *)
{
    return object_alloc(g_box_class);
}

}  // namespace

// Can be called again: a class already made is skipped, and since each pointer is set only after
// registration, one that could not be made is tried anew.
extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    if (!g_reader_class) {
        t_tzl_class *c = tzl_class_new("tzl_openexr", as_method(reader_new), as_method(reader_free),
                                       (long)sizeof(Reader), (long)TZL_NEW_POINTERS, 0L);
        if (!c) return;
        // The type given here decides which arguments the engine passes, so it must fit the
        // function's parameters; as_method removes the compiler's check.
        tzl_class_addmethod(c, as_method(reader_read), "read", (long)TZL_METHOD_ATOMS, 0L);
        tzl_class_addmethod(c, as_method(reader_matrix_calc), "matrix_calc", (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_addattr(c, tzl_object_new(gensym("tzl_attr_offset"), gensym("verbose"), gensym("long"),
                                            (long)(TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET), nullptr, nullptr,
                                            (long)offsetof(Reader, verbose)));
        tzl_class_register(c);
        g_reader_class = c;
    }
    if (!g_box_class) {
        ruvclass *b = class_new("tzl.openexr", as_method(box_new), nullptr, (long)sizeof(Box), nullptr,
                                atomtype_gimme, 0);
        if (!b) return;
        class_register(gensym("box"), b);
        g_box_class = b;
    }
}
