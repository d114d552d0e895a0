// The engine's sample buffer "buffer~" (a box class): a named block of float samples
// that others find through the global-symbol registry under its name and the class
// "buffer~". "buffer~ name" is empty until `replace` reads a sound file into it;
// "buffer~ name ms channels" holds that much silence. `write` writes WAV or AIFF
// after the target's suffix. Every change of the samples is told to whoever references
// the name, as `buffer_modified` with the buffer as data. Files go through the
// kernel's sound file "jsoundfile".
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audioengine/ruvaudioapi.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/globalsymbol.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sndfile.h"
#include "ruv/symbol.h"

namespace {

constexpr long kMaxChannels = 64;
// Ten minutes of 64 channels at 192 kHz: beyond that an empty buffer is refused.
constexpr double kMaxFrames = 192000.0 * 600.0;

struct t_buffer {
    object ob;
    symbol *name;
    std::vector<float> *samples;  // interleaved
    long frames;
    long channels;
    float sr;
    symbol *filename;  // the last file read, without its folder
    long filetype;
};

ruvclass *s_class = nullptr;

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

void modified(t_buffer *x)
{
    if (x->name && *x->name->name) globalsymbol_notify(&x->ob, x->name->name, gensym("buffer_modified"), x);
}

// A "jsoundfile" for the file at the absolute path, opened for reading (read true) or
// named for writing; null when that cannot be had.
object *soundfile_for(const char *fullpath, bool read)
{
    short folder = 0;
    char name[MAX_FILENAME_CHARS] = "";
    if (path_frompotentialpathname(fullpath, &folder, name) != 0 || !*name) return nullptr;
    auto *sf = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jsoundfile"), 0, nullptr));
    if (!sf) return nullptr;
    using OpenFn = long (*)(object *, short, const char *, int32_t, int32_t);
    auto open = reinterpret_cast<OpenFn>(zgetfn(sf, gensym("open")));
    const long status = open ? open(sf, folder, name, -1, 0) : -1;
    if (read && status != 0) {
        object_free(sf);
        return nullptr;
    }
    return sf;
}

long ask(object *sf, const char *selector)
{
    using Fn = long (*)(object *);
    auto fn = reinterpret_cast<Fn>(zgetfn(sf, gensym(selector)));
    return fn ? fn(sf) : 0;
}

const char *last_name(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void buffer_replace(t_buffer *x, symbol *file)
{
    if (!file || !*file->name) {
        object_error(&x->ob, "replace: needs a file name");
        return;
    }
    char full[MAX_PATH_CHARS] = "";
    short folder = 0;
    long type = 0;
    char name[MAX_PATH_CHARS] = "";
    std::snprintf(name, sizeof name, "%s", file->name);
    if (file->name[0] == '/')
        std::snprintf(full, sizeof full, "%s", file->name);
    else if (locatefile_extended(name, &folder, &type, nullptr, 0) != 0 ||
             path_toabsolutesystempath(folder, name, full) != 0)
        *full = 0;
    object *sf = *full ? soundfile_for(full, true) : nullptr;
    if (!sf) {
        object_error(&x->ob, "%s: can't open", file->name);
        return;
    }
    const long channels = std::clamp<long>(ask(sf, "getchannelcount"), 1, kMaxChannels);
    const long frames = std::max<long>(ask(sf, "getlength"), 0);
    std::vector<float> samples(size_t(frames) * size_t(channels), 0.0f);
    using ReadFn = void (*)(object *, float *, uint32_t, uint32_t, int32_t);
    if (frames > 0)
        if (auto read = reinterpret_cast<ReadFn>(zgetfn(sf, gensym("readfloats"))))
            read(sf, samples.data(), 0, uint32_t(frames), int32_t(channels));
    const long rate = ask(sf, "getsr");
    x->filetype = ask(sf, "getformat");
    object_free(sf);
    x->samples->swap(samples);
    x->frames = frames;
    x->channels = channels;
    x->sr = rate > 0 ? float(rate) : sys_getsr();
    x->filename = gensym(last_name(full));
    modified(x);
}

bool ends_with(const std::string &text, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    if (text.size() < n) return false;
    return strncasecmp(text.c_str() + text.size() - n, suffix, n) == 0;
}

void buffer_write(t_buffer *x, symbol *file)
{
    if (!file || file->name[0] != '/') {
        object_error(&x->ob, "write: needs a full path name");
        return;
    }
    const std::string target = file->name;
    const long type =
        ends_with(target, ".aif") || ends_with(target, ".aiff") ? SNDFILE_TYPE_AIFF : SNDFILE_TYPE_WAVE;
    object *sf = soundfile_for(target.c_str(), false);
    using FormatFn = long (*)(object *, uint32_t);
    using RateFn = long (*)(object *, double);
    using WriteFn = long (*)(object *, const float *, uint32_t, int32_t, int32_t, char);
    auto format = sf ? reinterpret_cast<FormatFn>(zgetfn(sf, gensym("format"))) : nullptr;
    auto rate = sf ? reinterpret_cast<RateFn>(zgetfn(sf, gensym("sr"))) : nullptr;
    auto write = sf ? reinterpret_cast<WriteFn>(zgetfn(sf, gensym("writefloats"))) : nullptr;
    long status = -1;
    if (format && rate && write) {
        format(sf, uint32_t(type));
        rate(sf, x->sr);
        // An empty buffer still makes a file: one frame of silence per channel.
        std::vector<float> silence(size_t(x->channels), 0.0f);
        const bool empty = x->frames == 0 || x->samples->empty();
        status = write(sf, empty ? silence.data() : x->samples->data(), uint32_t(empty ? 1 : x->frames),
                       int32_t(x->channels), 24, 0);
    }
    if (sf) object_free(sf);
    if (status != 0) object_error(&x->ob, "%s: can't write", file->name);
}

// Its own window: the stand-in has none, so the request goes to the engine's log.
void buffer_open(t_buffer *x)
{
    atom a;
    atom_setsym(&a, x->name);
    ruvaudio_note(gensym("open"), 1, &a);
}

// Any other message a client forwards: noted in the engine's log with the name first.
void buffer_anything(t_buffer *x, symbol *s, long argc, atom *argv)
{
    std::vector<atom> line(size_t(argc) + 1);
    atom_setsym(line.data(), x->name);
    std::copy(argv, argv + argc, line.begin() + 1);
    ruvaudio_note(s, long(line.size()), line.data());
}

void buffer_int(t_buffer *x, atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    buffer_anything(x, gensym("int"), 1, &a);
}

void buffer_float(t_buffer *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    buffer_anything(x, gensym("float"), 1, &a);
}

void *buffer_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_buffer *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->samples = new std::vector<float>();
    x->name = argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : gensym("");
    x->channels = 1;
    x->frames = 0;
    x->sr = sys_getsr();
    x->filename = gensym("");
    x->filetype = SNDFILE_TYPE_WAVE;
    if (argc >= 2) {
        const double ms = std::max(0.0, double(atom_getfloat(argv + 1)));
        const double frames = std::min(kMaxFrames, std::floor(ms * double(x->sr) / 1000.0));
        x->channels = argc >= 3 ? std::clamp<long>(long(atom_getlong(argv + 2)), 1, kMaxChannels) : 1;
        x->frames = long(frames);
        x->samples->assign(size_t(x->frames) * size_t(x->channels), 0.0f);
    }
    if (*x->name->name) {
        globalsymbol_bind(&x->ob, x->name->name);
        // The name's own binding too, for those that look a name up directly.
        if (!x->name->thing) x->name->thing = x;
    }
    return x;
}

void buffer_free(t_buffer *x)
{
    if (*x->name->name) globalsymbol_unbind(&x->ob, x->name->name);
    if (x->name->thing == x) x->name->thing = nullptr;
    delete x->samples;
    x->samples = nullptr;
}

void add_readonly(ruvclass *c, const char *name, const char *type, long offset)
{
    object *attr =
        attr_offset_new(name, gensym(type), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr, nullptr, offset);
    if (attr && class_addattr(c, attr) != RUV_ERR_NONE) object_free(attr);
}

}  // namespace

void buffer_initclass(void)
{
    if (s_class) return;
    jsoundfile_initclass();
    ruvclass *c = class_new("buffer~", M(buffer_new), M(buffer_free), long(sizeof(t_buffer)), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    class_addmethod(c, M(buffer_replace), "replace", atomtype_sym, 0);
    class_addmethod(c, M(buffer_write), "write", atomtype_sym, 0);
    class_addmethod(c, M(buffer_open), "open", 0);
    class_addmethod(c, M(buffer_open), "dblclick", atomtype_cant, 0);
    class_addmethod(c, M(buffer_int), "int", atomtype_long, 0);
    class_addmethod(c, M(buffer_float), "float", atomtype_float, 0);
    class_addmethod(c, M(buffer_anything), "list", atomtype_gimme, 0);
    class_addmethod(c, M(buffer_anything), "anything", atomtype_gimme, 0);
    add_readonly(c, "name", "symbol", long(offsetof(t_buffer, name)));
    add_readonly(c, "frames", "long", long(offsetof(t_buffer, frames)));
    add_readonly(c, "channels", "long", long(offsetof(t_buffer, channels)));
    add_readonly(c, "sr", "float32", long(offsetof(t_buffer, sr)));
    add_readonly(c, "filename", "symbol", long(offsetof(t_buffer, filename)));
    add_readonly(c, "filetype", "long", long(offsetof(t_buffer, filetype)));
    class_register(gensym("box"), c);
    s_class = c;
}
