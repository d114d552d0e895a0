// The audio category owner: the sound files of the index, filtered by duration with a
// range slider whose steps follow a fixed scale from a few samples to twenty minutes,
// each file described by its format, length and channels, and played from the play
// button of its row through a small hidden patcher of the audio engine's objects. The
// metadata of every file is read once, by the base query, so a duration filter is an
// in-memory test per row. While the audio engine's classes are missing, the preview
// patcher holds placeholders in their place and plays nothing.
#include <array>
#include <string>
#include <unordered_map>

#include "browser/categories/mediaowner_categories.h"
#include "browser/categories/mediaowner_common.h"
#include "editor/components/playcircle_component.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/categoryowner.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/sndfile.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using namespace ruv_owners;

// ---- the duration scale ---------------------------------------------------------

constexpr double kSamplesPerMs = 44.1;
// Must equal the number of entries make_durationmap writes, since its writes are not checked
// against the array's size.
constexpr long kScaleSize = 129;

// Builds the scale in rising order, in milliseconds, from two units: entries 0 to 35 come from
// sample counts (after the zero), later ones from milliseconds. Adding or removing a step shifts
// the indices that scale_label and the labels in audio_filtertab_layout rely on.
std::array<double, kScaleSize> make_durationmap()
{
    std::array<double, kScaleSize> m{};
    long i = 0;
    // Both helpers advance the shared index i, so the order of the calls below is the order of the
    // steps.
    const auto samples = [&](double n) { m[static_cast<size_t>(i++)] = n / kSamplesPerMs; };
    const auto ms = [&](double v) { m[static_cast<size_t>(i++)] = v; };
    ms(0);
    for (double n : {10, 20, 30, 40, 60, 60}) samples(n);
    for (double n = 70; n <= 100; n += 10) samples(n);
    for (double n = 200; n <= 1000; n += 100) samples(n);
    for (double n = 1200; n <= 2000; n += 200) samples(n);
    for (double n = 2500; n <= 7000; n += 500) samples(n);
    // Entry 35, about 181.4 ms, is the last one counted in samples; the next is 200 ms, so the
    // scale keeps rising across the change of unit.
    samples(8000);
    for (double v = 200; v <= 600; v += 25) ms(v);
    for (double v = 650; v <= 1500; v += 50) ms(v);
    for (double v = 1600; v <= 3000; v += 100) ms(v);
    for (double v = 3250; v <= 6000; v += 250) ms(v);
    for (double v = 6500; v <= 10000; v += 500) ms(v);
    for (double v = 11000; v <= 20000; v += 1000) ms(v);
    for (double v = 25000; v <= 40000; v += 5000) ms(v);
    for (double v = 50000; v <= 90000; v += 10000) ms(v);
    for (double v : {300000.0, 600000.0, 1200000.0}) ms(v);
    ms(4503599627370496.0);  // no upper limit
    return m;
}

const std::array<double, kScaleSize> s_audio_categoryowner_durationmap = make_durationmap();

// This table and the two below run in parallel: index i gives the label and the limits of one tab.
const char *const s_audio_categoryowner_durnames[] = {"All",     "Impulses", "Hits",
                                                      "Samples", "Loops",    "Recordings"};
// Limits in milliseconds. A maximum of 0 means no upper limit, and 0 with 0 switches the test in
// audio_filter off; so "Samples" is 2000 up to 3000, and "Recordings" is 5000 and longer.
const double s_audio_categoryowner_mindurtab[] = {0, 0, 1000, 2000, 3000, 5000};
const double s_audio_categoryowner_maxdurtab[] = {0, 1000, 2000, 3000, 5000, 0};

// Clamps the step to the table, so -1 reads entry 0 and 129 reads entry 128.
double map_at(long index)
{
    index = index < 0 ? 0 : index >= kScaleSize ? kScaleSize - 1 : index;
    return s_audio_categoryowner_durationmap[static_cast<size_t>(index)];
}

// The scale label of slider step s.
std::string scale_label(long s)
{
    // The bounds 35 and 59 follow the layout of the table: step 15 reads "600 samples", step 39
    // "275 ms", and step 60, at 1000 ms, is the first shown in seconds.
    const double v = map_at(s);
    char text[64];
    if (s <= 35) {
        // The sample counts were divided by 44.1; a hair's rounding must not lose one.
        std::snprintf(text, sizeof text, "%d samples", static_cast<int>(v * kSamplesPerMs + 1e-6));
    } else if (s <= 59) {
        std::snprintf(text, sizeof text, "%d ms", static_cast<int>(v));
    } else {
        // One decimal up to 5 seconds, whole seconds above: step 87 gives "3.5 seconds" and step
        // 111 "16 seconds".
        const double t = v / 1000;
        if (t > 5)
            std::snprintf(text, sizeof text, "%d seconds", static_cast<int>(t));
        else
            std::snprintf(text, sizeof text, "%.1f seconds", t);
    }
    return text;
}

// ---- process-wide values ----------------------------------------------------------

char g_factorycontent = 1;
// The slider's last position, shared by the owners of this process: audio_notify writes it and
// audio_new copies it, so a new owner starts where the slider was last left.
long g_low = 25, g_high = 75;

// ---- the end watcher --------------------------------------------------------------

ruvclass *g_bbbang = nullptr;

// Turns the bang from the player's last outlet into a notification. The owner is attached to this
// object, so it arrives in audio_notify with the watcher as sender.
void bbbang_bang(object *x)
{
    object_notify(x, gensym("bbbang"), nullptr);
}

void *bbbang_new()
{
    return object_alloc(g_bbbang);
}

// ---- the owner ----------------------------------------------------------------------

struct AudioState {
    // Made on the first request for a preview component and kept when the browser closes, so a
    // later preview reuses it.
    object *patcher = nullptr;
    // Player, output and watcher are the objects inside their boxes, because they are sent
    // messages or compared as senders. position_box is the box itself, whose value is read.
    object *player = nullptr, *output = nullptr, *position_box = nullptr, *watcher = nullptr;
    object *slider = nullptr;
    object *browser = nullptr;
    IncludeOption option;
    // The file being played or paused, or the empty symbol when there is none. Symbols are unique
    // per name, so comparing pointers compares names.
    symbol *file = nullptr;
    // Both have to be in milliseconds, since audio_display divides one by the other.
    double position = 0, length = 0;
    // The button that shows the progress of the current file. audio_resume sets it and audio_close
    // drops it.
    PlayCircleComponent *button = nullptr;
    // File name -> its metadata, with the duration read out once.
    struct FileMeta {
        // Owned by the map; audio_filter hands out clones.
        dictionary *meta;
        double duration;
    };
    std::unordered_map<symbol *, FileMeta> metadata;
    // The range of the search running: read from its extra dictionary at the first row.
    dictionary *range_of = nullptr;
    double min = 0, max = 0;
    // Defers redrawing: audio_notify sets it and audio_display runs later, so several changes can
    // end in one redraw.
    qelem *display = nullptr;
    // done stops further base queries. restarting marks that one file was opened over another, so
    // the next end signal is not taken for the end of the new file. include is the built-in
    // content option.
    bool done = false, restarting = false, include = true;
    long low = 25, high = 75;
    // Storage behind the char pointers given to callers. Such a pointer holds until the next call
    // that assigns the same string.
    std::string sql, details;
};

// base must stay first, since the code passes the owner around as a pointer to its base object.
// The C++ members live behind st, where new runs their constructors.
struct AudioOwner {
    ruv_owner::OwnerBase base;
    AudioState *st;
};

ruvclass *g_class = nullptr;

// Ignores a null target, so playing, pausing and closing need no checks when the patcher or one of
// its boxes was not made.
void send(object *to, const char *message, long ac = 0, atom *av = nullptr)
{
    if (to) object_method_typed(to, gensym(message), ac, av, nullptr);
}

void send_long(object *to, const char *message, long n)
{
    atom a;
    atom_setlong(&a, n);
    send(to, message, 1, &a);
}

// A null dictionary reads as 0, which audio_filter takes as "no limit" and audio_makedetails as a
// length of zero.
double number(dictionary *d, const char *key)
{
    double v = 0;
    if (d) dictionary_getfloat(d, gensym(key), &v);
    return v;
}

void audio_basequery(AudioOwner *x, long n, char **sql)
{
    *sql = nullptr;
    // Offers a single query, number 0, and none once audio_finalize has run. A null *sql tells the
    // caller there is nothing to run.
    if (x->st->done || n != 0) return;
    x->st->sql = "SELECT _filename, _path, _meta FROM _things WHERE _status = '' AND _kind IS 'audiofile'";
    *sql = x->st->sql.data();
}

// Takes one row of the base query, with columns in the order of its SELECT. A row without a name
// or with unreadable metadata leaves no entry, and audio_filter then hides that file.
void audio_baseresult(AudioOwner *x, long, long, long fieldcount, char **fields)
{
    if (fieldcount < 3 || !fields[0] || !fields[2]) return;
    dictionary *d = dictionary_new();
    if (dictionary_deserializeblob(d, static_cast<long>(std::strlen(fields[2])), fields[2]) != 0) {
        object_free(d);
        return;
    }
    const AudioState::FileMeta entry{d, number(d, "duration")};
    // emplace leaves an existing entry alone, so for a repeated file name the old dictionary is
    // freed here and the newer one takes its place.
    auto [at, added] = x->st->metadata.emplace(gensym(fields[0]), entry);
    if (!added) {
        object_free(at->second.meta);
        at->second = entry;
    }
}

void audio_finalize(AudioOwner *x)
{
    x->st->done = true;
}

// {"tabs": [...], "defaultvalue": 0} from tab dictionaries it takes.
dictionary *tabs_of(const std::vector<dictionary *> &tabs)
{
    std::vector<atom> av(tabs.size());
    for (size_t i = 0; i < tabs.size(); ++i) atom_setobj(&av[i], tabs[i]);
    atomarray *array = atomarray_new(static_cast<long>(av.size()), av.data());
    // This flag makes the array own the tab dictionaries, so they are freed along with it.
    atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary *d = dictionary_new();
    dictionary_appendatomarray(d, gensym("tabs"), reinterpret_cast<object *>(array));
    dictionary_appendlong(d, gensym("defaultvalue"), 0);
    return d;
}

// Each tab carries its limits under the same keys, "minduration" and "maxduration", that
// audio_filter reads from the extra dictionary.
void audio_filtertab(AudioOwner *, dictionary **tabs)
{
    std::vector<dictionary *> list;
    for (size_t i = 0; i < std::size(s_audio_categoryowner_durnames); ++i)
        list.push_back(dictionary_sprintf(
            "@label %s @minduration %.2f @maxduration %.2f", s_audio_categoryowner_durnames[i],
            s_audio_categoryowner_mindurtab[i], s_audio_categoryowner_maxdurtab[i]));
    *tabs = tabs_of(list);
}

// The scale runs down from the top while the slider's values run up, so the steps are flipped and
// low and high swap roles. The defaults 25 and 75 give entries 52 and 102, which is 600 ms to 8500
// ms.
void audio_ouc(AudioOwner *x, long, long, dictionary **extra)
{
    *extra = dictionary_sprintf("@minduration %.2f @maxduration %2f", map_at(127 - x->st->high),
                                map_at(127 - x->st->low));
}

void audio_query(AudioOwner *x, symbol *text, dictionary *, char **sql)
{
    string *search = string_new("");
    string *factory = string_new("");
    categoryowner_setfiltercondition(search, gensym("_filename"), text ? text : gensym(""), 0);
    categoryowner_setfactorycontentcondition(factory, x->st->include);
    // The column order matters to audio_filter, which takes field 0 as the file name and field 1
    // as the name to show. Duration is not part of the SQL; it is tested there, row by row.
    x->st->sql = fill(
        "SELECT _filename, _name FROM _things WHERE _status = '' AND _kind IS 'audiofile' %s %s ORDER "
        "BY _name",
        {string_getptr(search), string_getptr(factory)});
    object_free(search);
    object_free(factory);
    *sql = x->st->sql.data();
    // Forces the next row to read the range again. The pointer comparison in audio_filter would
    // miss a new dictionary allocated at the old one's address.
    x->st->range_of = nullptr;
}

void audio_filter(AudioOwner *x, long, long fieldcount, char **fields, dictionary *extra, char **displayname,
                  char *skip, dictionary **metadata, symbol **kind)
{
    *skip = 1;
    // The row is marked as skipped before this test, so each early return below hides it.
    if (fieldcount < 2 || !fields[0]) return;
    AudioState &st = *x->st;
    // The limits are read once per search and not once per row. A null extra gives 0 and 0, so no
    // limit applies.
    if (!st.range_of || st.range_of != extra) {
        st.range_of = extra;
        st.min = number(extra, "minduration");
        st.max = number(extra, "maxduration");
    }
    const auto found = st.metadata.find(gensym(fields[0]));
    if (found == st.metadata.end()) return;
    // The lower limit is inclusive and the upper exclusive, so a file of exactly 2000 ms belongs
    // to "Samples" and not to "Hits". The negated form also rejects a duration that is not a
    // number.
    if (st.min != 0 || st.max != 0) {
        const double duration = found->second.duration;
        if (!(duration >= st.min && (st.max == 0 || duration < st.max))) return;
    }
    *skip = 0;
    *displayname = fields[1] ? fields[1] : const_cast<char *>("");
    *kind = gensym("audiofile");
    *metadata = dictionary_clone(found->second.meta);
}

// Builds the markup in st->details and returns a pointer into it with mustfree 0: the caller must
// not free it, and the next call overwrites it.
void audio_makedetails(AudioOwner *x, dictionary *entry, char **text, char *mustfree)
{
    symbol *filename = nullptr;
    dictionary_getsym(entry, gensym("filename"), &filename);
    object *metaobj = nullptr;
    dictionary_getdictionary(entry, gensym("metadata"), &metaobj);
    auto *meta = reinterpret_cast<dictionary *>(metaobj);
    symbol *format = nullptr;
    if (!meta || dictionary_getsym(meta, gensym("format"), &format) != 0 || !format)
        format = gensym_tr("Unknown");
    atom_long channels = 0;
    if (meta) dictionary_getlong(meta, gensym("channels"), &channels);
    char line[256];
    std::string &d = x->st->details;
    // The name is escaped because the result is markup; a file name containing < or & would
    // otherwise be read as part of it.
    d = std::string(str_tr("Name: ")) + ruv_owner::markup_escaped(filename ? filename->name : "") +
        "<br/><br/>";
    const std::string format_text = ruv_owner::markup_escaped(format->name);
    const std::string format_line = str_tr("Format: %s<br/>");
    // The format name is spliced in by hand, so it is not bound by the size of line, and a
    // translation without %s is shown as it stands. The 2 below is the length of "%s".
    const size_t at = format_line.find("%s");
    d += at == std::string::npos ? format_line
                                 : format_line.substr(0, at) + format_text + format_line.substr(at + 2);
    // Metadata durations are in milliseconds, so 2500 shows as 2.5 seconds.
    std::snprintf(line, sizeof line, str_tr("Length: %.1f seconds<br/>"), number(meta, "duration") / 1000);
    d += line;
    if (channels == 1)
        d += str_tr("Mono");
    else if (channels == 2)
        d += str_tr("Stereo");
    else {
        std::snprintf(line, sizeof line, str_tr("%d Channels"), static_cast<int>(channels));
        d += line;
    }
    *text = d.data();
    *mustfree = 0;
}

// ---- the preview patcher and playing ------------------------------------------------

object *inner(object *box)
{
    return box ? jbox_get_object(box) : nullptr;
}

// Builds the hidden patcher: the player's first two outlets feed the output, the third goes
// through the sampler to the number box that reports the position, and the fourth bangs the
// watcher at the end of a file.
void make_preview_patcher(AudioOwner *x)
{
    AudioState &st = *x->st;
    long ac = 0;
    atom *av = nullptr;
    // atom_setparse allocates the atoms, so they are released once the dictionary has been filled
    // from them.
    atom_setparse(&ac, &av, "@defrect 0 0 100 100 @title preview @isolateaudio 1");
    dictionary *attrs = dictionary_new();
    attr_args_dictionary(attrs, static_cast<short>(ac), av);
    if (av) sysmem_freeptr(av);
    atom pa;
    atom_setobj(&pa, attrs);
    st.patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &pa));
    object_free(attrs);
    if (!st.patcher) return;
    object *player = newobject_sprintf(
        st.patcher, "@ruvclass newobj @patching_rect 0 0 100 15 @text \"sfplay~ 2 120000 1\"");
    object *output = newobject_sprintf(st.patcher, "@ruvclass newobj @patching_rect 0 20 100 15 @text dac~");
    object *sampler =
        newobject_sprintf(st.patcher, "@ruvclass newobj @patching_rect 0 40 100 15 @text \"snapshot~ 200\"");
    st.position_box = newobject_sprintf(st.patcher, "@ruvclass flonum @patching_rect 0 60 100 15");
    object *watcher =
        newobject_sprintf(st.patcher, "@ruvclass newobj @patching_rect 0 80 100 15 @text bbbang");
    st.player = inner(player);
    st.output = inner(output);
    st.watcher = inner(watcher);
    // Attaching is what brings the box's "modified" messages to audio_notify; without it the
    // progress would stand still.
    if (st.position_box) object_attach_byptr(&x->base.ob, st.position_box);
    // The watcher is attached under the name space "box", and is registered there as part of the
    // same call.
    if (st.watcher) object_attach_byptr_register(&x->base.ob, st.watcher, gensym("box"));
    auto *p = reinterpret_cast<jpatcher *>(st.patcher);
    const struct {
        object *from;
        long outlet;
        object *to;
        long inlet;
    } cords[] = {{player, 0, output, 0},
                 {player, 1, output, 1},
                 {player, 2, sampler, 0},
                 {sampler, 0, st.position_box, 0},
                 {player, 3, watcher, 0}};
    // A cord is skipped when either of its boxes is missing, so the remaining ones are still
    // connected.
    for (const auto &c : cords)
        if (c.from && c.to) jpatcher_connectobj(p, c.from, c.outlet, c.to, c.inlet, 0, 0, 0);
    st.file = gensym("");
    st.position = 0;
}

// Makes the patcher on first use and a new button on each call. The button is cast to
// PreviewComponent before it becomes a void pointer, which fixes the type it has to be cast back
// to.
void audio_createpreviewcomponent(AudioOwner *x, object *, void **out)
{
    if (!x->st->patcher) make_preview_patcher(x);
    *out = static_cast<PreviewComponent *>(new PlayCircleComponent(&x->base.ob));
}

// The length in milliseconds of the sound file found by name; the old one on failure.
void measure(AudioState &st, symbol *file)
{
    // The lookup works on a copy, so the symbol's shared text stays untouched.
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", file->name);
    short path = 0;
    long type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) return;
    _sndfileinfo info{};
    if (soundfile_info(name, path, 0, &info) != 0) return;
    // The rate reported by the "dsp" object replaces 44100 when it is positive. At 44100, 88,200
    // frames make 2000 ms; at 48000 they make 1837.5.
    double sr = 44100;
    if (auto *dsp = static_cast<object *>(gensym("dsp")->thing)) {
        double asked = 0;
        object_method(dsp, gensym("getsr"), &asked);
        if (asked > 0) sr = asked;
    }
    st.length = static_cast<double>(info.frames) * 1000 / sr;
}

// The play action. For the current file it resumes, or starts from the beginning if the position
// is still 0. For another file it opens and starts it, measures its length and moves the progress
// display to the given button.
void audio_resume(AudioOwner *x, symbol *file, PlayCircleComponent *button)
{
    AudioState &st = *x->st;
    st.restarting = false;
    if (file && file == st.file) {
        if (st.position != 0)
            send(st.player, "resume");
        else
            send_long(st.player, "int", 1);
        return;
    }
    send_long(st.output, "int", 1);
    // Set before "open", because replacing a file in progress can make the player signal the end
    // of the old one. audio_notify would then clear st.file although the new file is playing.
    if (st.file && *st.file->name) st.restarting = true;
    st.file = file ? file : gensym("");
    atom a;
    atom_setsym(&a, st.file);
    send(st.player, "open", 1, &a);
    send_long(st.player, "int", 1);
    st.position = 0;
    measure(st, st.file);
    // The button of the previous file goes back to its idle look before the new one takes over, so
    // two rows do not show progress at once.
    if (st.button && st.button != button) st.button->reset();
    st.button = button;
}

void audio_pause(AudioOwner *x)
{
    send(x->st->player, "pause");
}

// Runs from the qelem set in audio_notify. Progress is position over length, so 500 of 2000 ms
// gives 0.25, and an unknown length of 0 gives 0. At the end of a file st.file is empty, and the
// button is reset last.
void audio_display(AudioOwner *x)
{
    AudioState &st = *x->st;
    if (!st.button) return;
    st.restarting = false;
    st.button->setProgress(st.length == 0 ? 0 : st.position / st.length);
    if (!st.file || !*st.file->name) st.button->reset();
}

// ---- the boxes in the browser's patcher -----------------------------------------------

void audio_filtertab_layout(AudioOwner *x, object *browser, object *patcher, object *, rect *area)
{
    AudioState &st = *x->st;
    // Stored before the area is tested, since audio_notify needs the browser to start a new query
    // when the slider moves.
    st.browser = browser;
    if (!area) return;
    // On a later layout the slider is just moved and resized. The return also keeps the labels
    // below from being created a second time.
    if (st.slider) {
        atom r[4];
        atom_setfloat(r + 0, area->x);
        atom_setfloat(r + 1, area->y);
        atom_setfloat(r + 2, 30);
        atom_setfloat(r + 3, area->height);
        object_attr_setvalueof(st.slider, gensym("patching_rect"), 4, r);
        return;
    }
    if (!patcher) return;
    st.slider =
        newobject_sprintf(patcher,
                          "@ruvclass rslider @patching_rect %.2f %.2f %.2f %.2f @bgcolor 0 0 0 0 @fgcolor "
                          "0.596 0.62 0.33 1.",
                          area->x, area->y, 30.0, area->height);
    // The stored range is set before the owner attaches to the slider, so this change does not
    // come back through audio_notify and start a query.
    if (st.slider) {
        jcolor_linkcolor(st.slider, gensym("toolbar_enabled_off"), gensym("bordercolor"));
        atom v[2];
        atom_setlong(v + 0, st.low);
        atom_setlong(v + 1, st.high);
        send(st.slider, "set", 2, v);
        object_attach_byptr(&x->base.ob, st.slider);
    }
    // Steps here count down from the top, matching the flip in audio_ouc: label 15 sits beside
    // slider value 112. Subtracting 10 centres the 20-high label on its step, so in an area 254
    // high label 15 starts 20 below the top.
    for (long s : {15L, 39L, 63L, 87L, 111L}) {
        object *label = newobject_sprintf(
            patcher,
            "@ruvclass comment @patching_rect %.2f %.2f %.2f %.2f @text \"%s\" @fontsize 11 @fontface %s",
            area->x + 32, area->y + static_cast<double>(s) / 127 * area->height - 10, area->width - 32, 20.0,
            scale_label(s).c_str(), preferences_getsystemfontname()->name);
        if (label) jcolor_linkcolor(label, gensym("patcherbrowser_results_textcolor"), gensym("textcolor"));
    }
}

void audio_option_layout(AudioOwner *x, object *browser, object *patcher, object *, rect *area)
{
    if (area) x->st->option.layout(&x->base.ob, browser, patcher, *area, x->st->include);
}

// The sender's value as atoms; false (nothing to do) when it has none.
bool value_of(object *sender, long *ac, atom **av)
{
    *ac = 0;
    *av = nullptr;
    // The atoms returned here belong to the caller, which frees them even when the result is
    // false.
    object_getvalueof(sender, ac, av);
    return *ac > 0 && *av;
}

// Receives changes from four sources: the position box, the duration slider, the built-in content
// option and the end watcher. The sender decides which one is handled.
void audio_notify(AudioOwner *x, symbol *, symbol *message, object *sender, void *)
{
    AudioState &st = *x->st;
    if (message == gensym("modified") && sender && (sender == st.position_box || sender == st.slider)) {
        long ac = 0;
        atom *av = nullptr;
        if (value_of(sender, &ac, &av)) {
            if (sender == st.position_box) {
                const double p = atom_getfloat(av);
                // A repeated position, as while paused, queues no redraw.
                if (p != st.position) {
                    st.position = p;
                    qelem_set(st.display);
                }
            } else if (ac >= 2) {
                // Updates this owner and the process-wide copy together, then has the browser
                // query again with the new range.
                st.low = g_low = static_cast<long>(atom_getlong(av));
                st.high = g_high = static_cast<long>(atom_getlong(av + 1));
                if (st.browser) object_method(st.browser, gensym("initquery"));
            }
        }
        if (av) sysmem_freeptr(av);
        return;
    }
    bool include = false;
    if (message == gensym("modified") && st.option.read(sender, &include)) {
        st.include = include;
        g_factorycontent = include ? 1 : 0;
        if (st.option.browser) object_method(st.option.browser, gensym("sendquery"));
        return;
    }
    if (sender && sender == st.watcher) {
        // At a real end the file is cleared, so pressing play again opens it afresh and
        // audio_display resets the button. While restarting, the signal belongs to the replaced
        // file, so the new one is kept. Clearing the flag afterwards lets the next signal count.
        if (!st.restarting) st.file = gensym("");
        st.restarting = false;
        qelem_set(st.display);
    }
}

// Silences playback and removes what belongs to the browser window. The preview patcher stays for
// the next opening.
void audio_close(AudioOwner *x)
{
    AudioState &st = *x->st;
    send(st.player, "pause");
    send_long(st.output, "int", 0);
    if (st.slider) {
        // Detached before it is freed, so that the slider's end sends no notification to the
        // owner.
        object_detach_byptr(&x->base.ob, st.slider);
        object_free(st.slider);
        st.slider = nullptr;
    }
    // A redraw still queued finds no button and returns at once.
    st.button = nullptr;
    st.position = 0;
    st.file = gensym("");
    st.option.drop(&x->base.ob);
}

object *audio_new(symbol *, symbol *)
{
    auto *x = reinterpret_cast<AudioOwner *>(ruv_owner::owner_new(
        g_class, {22, 0, "Audio", "audio files", "kind:audio factory:true", "", "audiofile", 1}));
    if (!x) return nullptr;
    // The state must exist before the qelem is made, because audio_display reads it through x->st.
    x->st = new AudioState;
    x->st->include = g_factorycontent != 0;
    x->st->low = g_low;
    x->st->high = g_high;
    // The empty symbol and not null, so the new state already follows the rule for "no file".
    x->st->file = gensym("");
    x->st->display = qelem_new(x, reinterpret_cast<method>(audio_display));
    return &x->base.ob;
}

}  // namespace

void audio_categoryowner_initclass()
{
    // Makes a second call harmless, so the classes are not registered twice.
    if (g_class) return;
    g_bbbang = class_new("bbbang", reinterpret_cast<method>(bbbang_new), nullptr, sizeof(object), nullptr, 0);
    class_addmethod(g_bbbang, reinterpret_cast<method>(bbbang_bang), "bang", 0);
    // Registered under "box" so that the preview patcher can create the watcher from the text
    // "bbbang".
    class_register(gensym("box"), g_bbbang);

    // The audio owner shows no details area: it declares no details height.
    g_class = ruv_owner::owner_class("audio_categoryowner", sizeof(AudioOwner), false, nullptr, false);
    // Ties each message name to its handler. The casts remove the signatures, so a change to a
    // handler's parameters is not caught by the compiler and has to match what the sender passes.
    ruv_owner::owner_methods(g_class, {{as_method(audio_basequery), "basequery"},
                                       {as_method(audio_baseresult), "baseresult"},
                                       {as_method(audio_finalize), "finalize"},
                                       {as_method(audio_filtertab), "filtertab"},
                                       {as_method(audio_ouc), "ouc_dictionary"},
                                       {as_method(audio_query), "query"},
                                       {as_method(audio_filter), "filter"},
                                       {as_method(audio_makedetails), "makedetails"},
                                       {as_method(audio_createpreviewcomponent), "createpreviewcomponent"},
                                       {as_method(audio_filtertab_layout), "filtertab_layout"},
                                       {as_method(audio_option_layout), "option_layout"},
                                       {as_method(audio_notify), "notify"},
                                       {as_method(audio_resume), "resume"},
                                       {as_method(audio_pause), "pause"},
                                       {as_method(audio_close), "close"}});
    // Hands over the address of g_factorycontent, so the registered setting and this code share
    // one value; audio_new reads it for each new owner.
    register_owner("browser_audio", as_method(audio_new), "audiobrowser_factorycontent",
                   "Audio Browser Built-in Content", &g_factorycontent);
}
