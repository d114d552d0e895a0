// The video category owner: movies of the index in the photo grid with a poster frame
// per file (kept as a JPEG in the file cache) and a moving preview of the cell being
// played, a tab per collection holding movies, and the built-in content option. The
// movie player is the video engine's "tzl.movie"; while that class is missing every
// cell shows a blank poster.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "browser/categories/mediaowner_categories.h"
#include "browser/categories/mediaowner_common.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/categoryowner.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using namespace ruv_owners;

// The cache file name of a movie's poster: a hash of its whole path, so that two
// movies of one name in different folders keep pictures of their own.
// The hash is FNV-1a over every byte of the path, the same from run to run.
std::string postername(const char *fullpath)
{
    // The FNV offset basis. A null or empty path leaves it unchanged and gives
    // "cbf29ce484222325.jpg".
    uint64_t h = 14695981039346656037ull;
    for (const char *p = fullpath ? fullpath : ""; *p; ++p) {
        // The byte is taken as unsigned, so letters outside ASCII hash alike whether char is
        // signed or not. The xor has to precede the multiplication; the other order is a different
        // hash and would orphan the posters already cached.
        h ^= static_cast<unsigned char>(*p);
        h *= 1099511628211ull;
    }
    // 16 hex digits, ".jpg" and the terminator need 21 characters.
    char name[32];
    std::snprintf(name, sizeof name, "%016" PRIx64 ".jpg", h);
    return name;
}

// One movie per owner. outname is the name its output is found under, movie the box object that
// takes the playing messages, and inner the object inside it, which answers frame requests and
// sends notices. Both pointers stay null while the movie class is missing.
struct ClipPlayer {
    symbol *outname = nullptr;
    object *movie = nullptr;
    object *inner = nullptr;
    long previewsize = 120;
    char paused = 0;
};

// cell and file together say which cell shows the moving preview. readpending lasts until the
// movie reports an asynchronous read, firstframepending until the first image after it has been
// handed out.
struct VideoState : CollectionOwner {
    short cachepath = 0;
    ruv_clock *clock = nullptr;
    qelem *refresh = nullptr;
    long cell = -1;
    bool playing = false, readpending = false, firstframepending = false;
    symbol *file = nullptr;
    object *grid = nullptr;
    ClipPlayer *player = nullptr;
};

ruvclass *g_class = nullptr;
// One flag for the whole class: each owner's state points at it and the registered preference is
// tied to it.
char g_factorycontent = 1;

// The downcast holds because video_new stores a VideoState in each object of this class.
VideoState &state(CollectionOwnerObject *x)
{
    return *static_cast<VideoState *>(x->co);
}

// A null target is ignored, so callers need not test the movie first. The message's result is
// dropped.
void send(object *to, const char *message, long ac = 0, atom *av = nullptr)
{
    if (to) object_method_typed(to, gensym(message), ac, av, nullptr);
}

void send_file(object *to, const char *message, symbol *file)
{
    atom a;
    atom_setsym(&a, file);
    send(to, message, 1, &a);
}

void set_readpending(object *grid, char on)
{
    if (grid) object_attr_setchar(grid, gensym("readpending"), on);
}

void video_filter(CollectionOwnerObject *x, long, long fieldcount, char **fields, dictionary *extra,
                  char **displayname, char *skip, dictionary **metadata, symbol **kind)
{
    *skip = 1;
    if (fieldcount < 2 || !fields[0] || !fields[1]) return;
    const std::string full = std::string(fields[1]) + "/" + fields[0];
    short path = 0;
    char name[MAX_PATH_CHARS];
    if (path_frompathname(full.c_str(), &path, name) != 0) return;
    symbol *category = extra_category(extra);
    if (category && !categoryowner_isfileincollection(gensym(fields[0]), category)) return;
    *skip = 0;
    collectionowner_keep(x, fields, displayname, metadata);
    *kind = gensym("moviefile");
}

ClipPlayer *make_player()
{
    auto *p = new ClipPlayer;
    // A unique name keeps the outputs of two owners' movies apart.
    p->outname = symbol_unique();
    // Five attribute pairs: the output name in 0 and 1, then four set to zero, the last of them in
    // 8 and 9.
    atom av[10];
    atom_setsym(av + 0, gensym("@out_name"));
    atom_setsym(av + 1, p->outname);
    const char *zeros[] = {"@autostart", "@loop", "@vol", "@output_texture"};
    for (int i = 0; i < 4; ++i) {
        atom_setsym(av + 2 + 2 * i, gensym(zeros[i]));
        atom_setlong(av + 3 + 2 * i, 0);
    }
    p->movie = static_cast<object *>(object_new_typed(gensym("box"), gensym("tzl.movie"), 10, av));
    // Without the box or the video engine's entry points inner stays null; poster then serves
    // cached pictures alone.
    if (p->movie && obex_tzl_init())
        if (auto get = reinterpret_cast<void *(*)(void *)>(obex_tzl_entry(TZL_ENTRY_OBEX_TZLOB_GET)))
            p->inner = static_cast<object *>(get(p->movie));
    return p;
}

object *output_matrix(ClipPlayer *p)
{
    return static_cast<object *>(object_findregistered(gensym("tazzle"), p->outname));
}

void video_results_customize(CollectionOwnerObject *x, object *view)
{
    VideoState &st = state(x);
    // The player is made on the first call and kept for the owner's life. Attaching to inner
    // brings its notices to video_notify, and video_free undoes it.
    if (!st.player) {
        st.player = make_player();
        if (st.player->inner) object_attach_byptr(&x->base.ob, st.player->inner);
    }
    if (!view) return;
    object_attr_setlong(view, gensym("itemsize"), 120);
    // The view asks this owner for its pictures, which arrive as calls of video_supplyimage.
    object_attr_setobj(view, gensym("imagesupplier"), &x->base.ob);
    object_attr_setlong(view, gensym("playpreview"), 1);
}

// The drawing surface the video library answers: it hands it back as the pointer of a
// symbol atom (or, from some of its objects, as an object atom).
t_jsurface *ask_surface(object *from, const char *message, long ac, atom *av)
{
    atom result;
    // Preset to a number, so a method that writes no result ends in the null return below.
    atom_setlong(&result, 0);
    if (object_method_typed(from, gensym(message), ac, av, &result) != 0) return nullptr;
    // The slot holds a surface pointer here, not a symbol, so its name must not be read.
    if (result.type == atomtype_sym) return reinterpret_cast<t_jsurface *>(result.value.v_sym);
    if (result.type == atomtype_obj) return static_cast<t_jsurface *>(atom_getobj(&result));
    return nullptr;
}

t_jsurface *poster(VideoState &st, const char *filename, short path)
{
    char full[MAX_PATH_CHARS] = "";
    path_toabsolutesystempath(path, filename, full);
    const std::string cached = postername(full);
    // Asked again in case the cache folder was not available when the owner was made.
    if (!st.cachepath) st.cachepath = ruvcache_getpath();
    if (!st.cachepath) return nullptr;
    // A cached poster needs no player, so it shows even while the movie class is missing.
    if (t_jsurface *s = jgraphics_image_surface_create_referenced(cached.c_str(), st.cachepath)) {
        ruvcache_usefile(cached.c_str(), full, 0);
        return s;
    }
    if (!st.player || !st.player->inner) return nullptr;
    atom av[4];
    atom_setsym(av + 0, gensym(filename));
    atom_setfloat(av + 1, 0.2);
    atom_setlong(av + 2, 160);
    atom_setlong(av + 3, 120);
    t_jsurface *s = ask_surface(st.player->inner, "frameasjsurface", 4, av);
    // Stored under the hash name, so the next request takes the branch above. A failed frame is
    // not stored and is tried again next time.
    if (s) jgraphics_image_surface_writejpeg(s, cached.c_str(), st.cachepath);
    return s;
}

t_jsurface *moving_image(VideoState &st)
{
    ClipPlayer *p = st.player;
    if (st.playing) {
        // Until the read is reported there is no picture of the new file to show.
        if (st.readpending) return nullptr;
        // The movie has stopped without being paused, so it has run out. Clearing playing also
        // ends the ticking, since video_tick does not set its clock again.
        if (!p->paused && !object_attr_getlong(p->movie, gensym("movie_isplaying"))) {
            st.playing = false;
            return nullptr;
        }
    }
    // Sent before the matrix is fetched, so that the image is of the current frame. A paused
    // preview comes here as well and keeps its last position.
    send(p->movie, "outputmatrix");
    object *matrix = output_matrix(p);
    if (!matrix) return nullptr;
    t_jsurface *s = ask_surface(matrix, "get_image_surface", 0, nullptr);
    // The grid's own flag goes down with the first real image, not when the read finishes, so it
    // covers the gap between them.
    if (s && st.firstframepending) {
        st.firstframepending = false;
        set_readpending(st.grid, 0);
    }
    return s;
}

void video_supplyimage(CollectionOwnerObject *x, long cell, char *filename, short path, t_jsurface **out)
{
    VideoState &st = state(x);
    // The cell number alone is not enough, because after a new search the same cell can hold
    // another file. Testing for the movie here lets moving_image use it unchecked.
    const bool previewed = st.player && st.player->movie && cell == st.cell && st.file && filename &&
                           st.file == gensym(filename);
    *out = previewed ? moving_image(st) : poster(st, filename ? filename : "", path);
}

// Reads the file into the movie: false when it cannot be played.
bool read_movie(VideoState &st, symbol *file, bool async)
{
    ClipPlayer *p = st.player;
    p->paused = 0;
    // An asynchronous read has no size to measure yet, so the output is fixed at 160 by 120. True
    // means just that the read was asked for.
    if (async) {
        object_attr_setlong(p->movie, gensym("adapt"), 0);
        atom_long dim[2] = {160, 120};
        object_attr_setlong_array(p->movie, gensym("dim"), 2, dim);
        send_file(p->movie, "asyncread", file);
        return true;
    }
    send(p->movie, "dispose");
    object_attr_setlong(p->movie, gensym("adapt"), 1);
    send_file(p->movie, "read", file);
    // A synchronous read is finished by now, and a duration of 0 marks a file that did not open.
    if (object_attr_getfloat(p->movie, gensym("duration")) == 0) return false;
    atom_long wh[2] = {0, 0};
    object_attr_getlong_array(p->movie, gensym("movie_dim"), 2, wh);
    const double w = static_cast<double>(wh[0]), h = static_cast<double>(wh[1]);
    const double aspect = h == 0 ? 1 : w / h;
    const double size = static_cast<double>(p->previewsize);
    // A movie with either side at or below the preview size keeps its own dimensions. This also
    // turns away a height of 0 before the scaling.
    if (size >= w || size >= h) return true;
    object_attr_setlong(p->movie, gensym("adapt"), 0);
    atom_long dim[2];
    // The shorter side becomes the preview size, 120: a 400 by 200 movie has aspect 2 and gives
    // 240 by 120, and a 200 by 400 one has 0.5 and gives 120 by 240.
    dim[0] = static_cast<atom_long>(aspect > 1 ? size * aspect : size);
    dim[1] = static_cast<atom_long>(aspect > 1 ? size : size / aspect);
    object_attr_setlong_array(p->movie, gensym("dim"), 2, dim);
    return true;
}

void video_playpreview(CollectionOwnerObject *x, object *grid, long cell, char *filename, short, long play)
{
    VideoState &st = state(x);
    // Recorded before any return, so video_supplyimage and the refresh see the latest request even
    // when nothing can be played.
    st.grid = grid;
    st.cell = cell;
    st.playing = play != 0;
    ClipPlayer *p = st.player;
    if (!p || !p->movie || !filename) return;
    symbol *file = gensym(filename);
    if (!play) {
        // A stop for a file other than the loaded one leaves the movie as it is.
        if (file == st.file) {
            send(p->movie, "stop");
            p->paused = 1;
        }
        return;
    }
    if (file == st.file) {
        // The file is still loaded. When paused or running it goes on from where it is; otherwise
        // it has reached its end and is rewound to 0 first.
        if (p->paused || object_attr_getlong(p->movie, gensym("movie_isplaying"))) {
            send(p->movie, "start");
            p->paused = 0;
        } else {
            object_attr_setfloat(p->movie, gensym("time"), 0);
            send(p->movie, "start");
        }
    } else {
        // The "avf" engine reads in the background; the others read before the call returns.
        const bool async = object_attr_getsym(p->movie, gensym("engine")) == gensym("avf");
        st.readpending = st.firstframepending = false;
        set_readpending(grid, 0);
        // On failure st.file keeps its old value, so the cell does not match it and goes on
        // showing its poster.
        if (!read_movie(st, file, async)) return;
        if (async) {
            st.readpending = st.firstframepending = true;
            set_readpending(grid, 1);
        }
        st.file = file;
        send(p->movie, "start");
        p->paused = 0;
    }
    // A delay of 0 brings the first tick at once; from then on video_tick sets the clock itself.
    clock_fdelay(st.clock, 0);
}

void video_tick(CollectionOwnerObject *x)
{
    VideoState &st = state(x);
    if (!st.playing) return;
    // The tick just queues the redraw, and video_refresh does the work from the queue. At 33 ms
    // this gives about 30 images a second.
    qelem_set(st.refresh);
    clock_fdelay(st.clock, 33);
}

void video_refresh(CollectionOwnerObject *x)
{
    VideoState &st = state(x);
    // playing is tested again, because the preview may have ended between the queuing and this
    // call.
    if (st.playing && st.grid) object_method(st.grid, gensym("refreshpreview"));
}

void video_imagedimensions(CollectionOwnerObject *x, long, long)
{
    // The size passed in is ignored: read_movie scales to 120, the item size set in
    // video_results_customize.
    if (state(x).player) state(x).player->previewsize = 120;
}

// Runs as the before_close hook and returns the preview to its starting state. The movie is
// disposed, so file must become null too, or the next play of that file would start a movie that
// is no longer loaded.
void video_stop_preview(object *owner)
{
    VideoState &st = state(reinterpret_cast<CollectionOwnerObject *>(owner));
    // Without a player video_playpreview returns before it sets the clock, so there is nothing to
    // stop.
    if (!st.player) return;
    send(st.player->movie, "stop");
    send(st.player->movie, "dispose");
    st.player->paused = 0;
    st.cell = -1;
    st.playing = st.readpending = st.firstframepending = false;
    st.file = nullptr;
    // Cancels a pending tick and redraw, so neither reaches a grid that is closing.
    clock_unset(st.clock);
    qelem_unset(st.refresh);
}

void video_notify(CollectionOwnerObject *x, symbol *s, symbol *message, object *sender, void *data)
{
    VideoState &st = state(x);
    // Notices from the movie's inner object are dealt with here; all others go to the shared
    // collection handling.
    if (st.player && st.player->inner && sender == st.player->inner) {
        if (message != gensym("typedmess") || !data || !st.grid) return;
        // The data of a typed notice: the message, then its atoms, as an atom array.
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(static_cast<atomarray *>(data), &ac, &av);
        // A "read" message whose third atom is not 0 reports success. Now moving_image may ask for
        // frames, while firstframepending stays set until one arrives.
        if (ac >= 3 && atom_getsym(av) == gensym("read") && atom_getlong(av + 2) != 0) st.readpending = false;
        return;
    }
    collectionowner_notify(x, s, message, sender, data);
}

void video_free(CollectionOwnerObject *x)
{
    VideoState &st = state(x);
    if (st.player) {
        // Detached before the movie is freed, because inner is the object inside that box.
        if (st.player->inner) object_detach_byptr(&x->base.ob, st.player->inner);
        if (st.player->movie) object_free(st.player->movie);
        delete st.player;
    }
    if (st.clock) clock_free(st.clock);
    if (st.refresh) qelem_free(st.refresh);
    // Comes last, since st refers to this object throughout. It is deleted as a VideoState, the
    // type video_new made.
    delete &st;
}

object *video_new(symbol *, symbol *)
{
    auto *st = new VideoState;
    st->include_global = &g_factorycontent;
    st->resultsclass_key = "video_categoryowner_resultsclass";
    st->base_format =
        "SELECT DISTINCT _filename FROM _things WHERE _kind IS 'moviefile' AND _path NOT LIKE "
        "'%%lesson%%' AND _status = '' %s";
    st->query_format =
        "SELECT DISTINCT _filename, _path FROM _things WHERE _kind IS 'moviefile' %s %s AND _path NOT LIKE "
        "'%%lesson%%' AND _status = '' ORDER BY _filename";
    st->view_first = "View by Preview";
    st->before_close = video_stop_preview;
    CollectionOwnerObject *x = collectionowner_new(
        g_class, st, {20, 60, "Videos", "videos", "kind:video factory:true", "", "videofile", 1},
        "photogrid");
    // No object exists to own the state at this point, so it is deleted here.
    if (!x) {
        delete st;
        return nullptr;
    }
    st->cachepath = ruvcache_getpath();
    // The clock and the queue element call back with x, so they can be made only once the owner
    // exists.
    st->clock = clock_new(x, reinterpret_cast<method>(video_tick));
    st->refresh = qelem_new(x, reinterpret_cast<method>(video_refresh));
    return &x->base.ob;
}

}  // namespace

void video_categoryowner_initclass()
{
    if (g_class) return;
    // The record size is that of the shared owner object; the video state is a separate
    // allocation, which video_free releases.
    g_class = ruv_owner::owner_class("video_categoryowner", sizeof(CollectionOwnerObject), true,
                                     as_method(video_free));
    collectionowner_addmethods(g_class);
    ruv_owner::owner_methods(g_class, {{as_method(video_filter), "filter"},
                                       {as_method(video_results_customize), "results_customize"},
                                       {as_method(video_supplyimage), "supplyimage"},
                                       {as_method(video_playpreview), "playpreview"},
                                       {as_method(video_imagedimensions), "imagedimensions"},
                                       {as_method(video_notify), "notify"}});
    // Registered after the methods are in place, together with the preference for built-in content
    // and the flag it controls.
    register_owner("browser_video", as_method(video_new), "videobrowser_factorycontent",
                   "Video Browser Built-in Content", &g_factorycontent);
}
