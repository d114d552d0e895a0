// The automatic help box helpweaver: when its help patcher loads (or on a double
// click) it hides itself and dresses the patcher with a top panel (title, digest,
// description, reference link, class picture), a "See Also:" panel and, around a
// transport link the author placed, a "Timing:" panel, coloured after the class's
// category. Boxes are found by scripting name first, so that a saved help file keeps
// its own; the rest of the content moves below the top panel, and the link texts pulse.
#include "helpweaver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/common_symbols.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

#define HELPWEAVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace helpweaver {

// Indexed by Weaver::category, so each table needs one entry per category, 0 to 3. The header
// declares this pair extern, which is why it stands outside the unnamed namespace that holds the
// other tables.
const Colour kTopRef[4] = {
    {0.27, 0.35, 0.47, 1}, {0.27, 0.35, 0.47, 1}, {0.27, 0.35, 0.47, 1}, {0.93, 0.93, 0.97, 1}};
const Colour kTopRefOver[4] = {
    {0.4, 0.5, 0.65, 1}, {0.4, 0.5, 0.65, 1}, {0.4, 0.5, 0.65, 1}, {0.57, 0.62, 0.65, 1}};

namespace {

const Colour kTopTitle[4] = {
    {0.93, 0.93, 0.97, 1}, {0.2, 0.2, 0.2, 1}, {0.27, 0.35, 0.47, 1}, {0.93, 0.93, 0.97, 1}};
const Colour kPicturePanel[4] = {{1, 1, 1, 0.75}, {0.6, 0.6, 0.6, 0.75}, {1, 1, 1, 1}, {1, 1, 1, 0.75}};
const Colour kGrad1[4] = {
    {0.27, 0.35, 0.47, 1}, {0.88, 0.98, 0.78, 1}, {0.86, 0.86, 0.75, 1}, {0.42, 0.45, 0.53, 1}};
const Colour kGrad2[4] = {
    {0.85, 0.85, 0.85, 1}, {0.9, 0.9, 0.9, 1}, {0.78, 0.84, 0.86, 0.7}, {0.27, 0.35, 0.47, 1}};
const Colour kSeeTitle[4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0.93, 0.93, 0.97, 1}};
const Colour kSeeBorder[4] = {
    {0.5, 0.5, 0.5, 0.75}, {0.5, 0.5, 0.5, 0.75}, {0.5, 0.5, 0.5, 0.75}, {0.3, 0.34, 0.4, 1}};
const Colour kSeeBackground[4] = {
    {0.85, 0.85, 0.85, 0.75}, {0.85, 0.85, 0.85, 0.75}, {0.85, 0.85, 0.85, 0.75}, {0.42, 0.45, 0.53, 1}};
const Colour kHostBackground = {0.67, 0.7, 0.72, 1};
const Colour kTransparent = {0, 0, 0, 0};

// Set at the end of ext_main; helpweaver_new allocates every instance from it, so the class must
// be registered before a box can be made.
ruvclass *s_class = nullptr;

// Casts through a plain function pointer type because the registered functions have differing
// signatures. The compiler then no longer checks them, so a function's parameters must match what
// its caller passes.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Like the other attribute setters here, goes through face() to the box's object and does nothing
// for a null or vanished box. Callers can therefore pass optional boxes, such as the transport,
// without testing them first.
void set_colour(object *box, const char *attr, const Colour &c)
{
    if (object *o = face(box)) {
        double v[4] = {c.r, c.g, c.b, c.a};
        object_attr_setdouble_array(o, S(attr), 4, v);
    }
}

void set_long(object *box, const char *attr, long v)
{
    if (object *o = face(box)) object_attr_setlong(o, S(attr), v);
}

void set_float(object *box, const char *attr, double v)
{
    if (object *o = face(box)) object_attr_setfloat(o, S(attr), v);
}

void set_sym(object *box, const char *attr, const char *v)
{
    if (object *o = face(box)) object_attr_setsym(o, S(attr), S(v));
}

// Position belongs to the box itself and not to its object, so this tests live() instead of using
// face().
void set_rect(object *box, double x, double y, double w, double h)
{
    if (!live(box)) return;
    rect r{x, y, w, h};
    jbox_set_patching_rect(box, &r);
}

void to_background(object *box)
{
    if (live(box)) object_attr_setchar(box, S("background"), 1);
}

void hide(object *box)
{
    if (live(box)) jbox_set_hidden(box, 1);
}

object *named(object *patcher, const char *name)
{
    return static_cast<object *>(object_method(patcher, S("getnamedbox"), S(name)));
}

// The box of that scripting name, made from the text (its rectangle and name filled
// in) when the patcher has none.
object *find_or_make(object *patcher, const char *name, const char *text, double x, double y, double w,
                     double h, bool *made = nullptr)
{
    // A box found by name comes back untouched, with the rectangle and text the help file saved;
    // x, y, w and h count only for a new one. That is why the place_ functions set the rectangles
    // again later.
    if (made) *made = false;
    if (object *box = named(patcher, name)) return box;
    // The text serves as the format, so it must hold four floating-point conversions followed by
    // one %s, in that order, to match x, y, w, h and name. It must also fit in 1023 characters, or
    // its end is cut off.
    char format[1024];
    std::snprintf(format, sizeof format, "%s", text);
    object *box = newobject_sprintf(patcher, format, x, y, w, h, name);
    if (box && made) *made = true;
    return box;
}

// Registers with the box's object rather than the box, because weaver_notify recognises a sender
// by comparing it with face() of the stored boxes.
void listen_to(Weaver *x, object *box)
{
    if (object *o = face(box)) object_attach_byptr_register(x, o, S("nobox"));
}

// ---- the build -------------------------------------------------------------------------

double top_width(Weaver *x, double W)
{
    // With the default panel width of 495, a window 800 wide gives 495 and one 400 wide gives 390,
    // which leaves a margin of 5 on either side of the panel placed at x 5.
    const double P = x->helppanelwidth;
    return P < W ? P : W - 10;
}

// Later tests override earlier ones: "tzl.blur~" is first 1 for its tilde and then 2 for its
// prefix. A lone "~" stays 0 because of the length test, and "tzl.cellblock" stays 0 despite its
// prefix. The name must already have lost its file suffix, or the tilde would not be its last
// character.
long category_of(const std::string &name)
{
    long c = 0;
    if (name.size() >= 2 && name.back() == '~') c = 1;
    if (name != "tzl.cellblock" && name.rfind("tzl.", 0) == 0) c = 2;
    if (name.rfind("vell.", 0) == 0) c = 3;
    return c;
}

// Needs helpname. The path is stored only when both the search and the conversion return 0, so
// picpath is meaningful only while haspicture is 1.
void find_picture(Weaver *x)
{
    x->haspicture = 0;
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "Q31:/object-icons/%s.svg", x->helpname->name);
    short path = 0;
    long type = 0;
    char full[MAX_PATH_CHARS];
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0 && path_topathname(path, name, full) == 0) {
        x->haspicture = 1;
        x->picpath = S(full);
    }
}

void make_top(Weaver *x, object *p, double W)
{
    const double w = top_width(x, W);
    const double titlex = x->haspicture ? 40 : 10;
    x->title =
        find_or_make(p, "helpweaver_top_title",
                     "@ruvclass comment @patching_rect %.6f %.6f %.6f %.6f @varname %s @text ObjectName",
                     titlex, 8, 100, 20);
    x->digest =
        find_or_make(p, "helpweaver_top_digest",
                     "@ruvclass comment @patching_rect %.6f %.6f %.6f %.6f @varname %s", 10, 36, 100, 20);
    // Remembers whether the description was made here or came with the help file. The flag is only
    // ever raised, so a second build by double click, which finds the box it made before, still
    // treats it as its own and place_top keeps sizing it.
    bool made = false;
    x->description = find_or_make(p, "helpweaver_top_description",
                                  "@ruvclass comment @patching_rect %.6f %.6f %.6f %.6f @varname %s", 10, 57,
                                  w - 10, 20, &made);
    if (made) x->descmade = 1;
    x->refbutton = find_or_make(
        p, "helpweaver_top_ref",
        "@ruvclass textbutton @patching_rect %.6f %.6f %.6f %.6f @varname %s @fontlink 1", 0, 0, 20, 20);
    listen_to(x, x->refbutton);
    if (x->haspicture) {
        x->pictureframe =
            find_or_make(p, "helpweaver_top_picture_panel",
                         "@ruvclass panel @patching_rect %.6f %.6f %.6f %.6f @varname %s ", 10, 7, 31, 31);
        x->picture = find_or_make(p, "helpweaver_top_picture",
                                  "@ruvclass fpic @patching_rect %.6f %.6f %.6f %.6f @varname %s @autofit 1",
                                  14, 11, 23, 23);
    } else {
        // Without a picture nothing is made, but a saved help file may still hold these two boxes
        // from an earlier build, so they are looked up and hidden.
        x->pictureframe = named(p, "helpweaver_top_picture_panel");
        x->picture = named(p, "helpweaver_top_picture");
        hide(x->pictureframe);
        hide(x->picture);
    }
    x->toppanel = find_or_make(p, "helpweaver_top_panel",
                               "@ruvclass panel @patching_rect %.6f %.6f %.6f %.6f @varname %s", 5, 5, w, 52);
}

void make_timing(Weaver *x, object *p)
{
    // The transport is only looked up, never made. When the author placed none, the function ends
    // here and no timing title or panel is created.
    x->transport = named(p, "helpweaver_global_transport");
    if (!x->transport) return;
    listen_to(x, x->transport);
    x->itmtitle =
        find_or_make(p, "helpweaver_itm_title",
                     "@ruvclass comment @patching_rect %.6f %.6f %.6f %.6f @varname %s @fontname \"Arial "
                     "Bold\" @fontsize 10.",
                     0, 0, 100, 20);
    set_text(x->itmtitle, S("Timing:"));
    x->itmpanel =
        find_or_make(p, "helpweaver_itm_panel",
                     "@ruvclass panel @patching_rect %.6f %.6f %.6f %.6f @varname %s @bordercolor 0.5 0.5 "
                     "0.5 0.75 @bgcolor 0.85 0.85 0.85 0.75 @border 2",
                     0, 0, 140, 50);
}

// The corner x0, y0 is that of the helpweaver box itself, read by build, so the panel appears
// where the author put that box.
void make_seealso(Weaver *x, object *p, double x0, double y0)
{
    x->seetitle =
        find_or_make(p, "helpweaver_see_title",
                     "@ruvclass comment @patching_rect %.6f %.6f %.6f %.6f @varname %s @fontname \"Arial "
                     "Bold\" @fontsize 10.",
                     x0 + 5, y0 + 4, 100, 20);
    set_text(x->seetitle, S("See Also:"));
    x->seemenu = find_or_make(p, "helpweaver_see_menu",
                              "@ruvclass umenu @patching_rect %.6f %.6f %.6f %.6f @varname %s", x0 + 5,
                              y0 + 24, 130, 20);
    listen_to(x, x->seemenu);
    x->seepanel =
        find_or_make(p, "helpweaver_see_panel",
                     "@ruvclass panel @patching_rect %.6f %.6f %.6f %.6f @varname %s @bordercolor 0.5 0.5 "
                     "0.5 0.75 @bgcolor 0.85 0.85 0.85 0.75 @border 2",
                     x0, y0, 140, 50);
}

void font(object *box, const char *name, double size, long face_)
{
    set_sym(box, "fontname", name);
    set_float(box, "fontsize", size);
    set_long(box, "fontface", face_);
}

void style_link(object *box, long c)
{
    if (!live(box)) return;
    set_long(box, "underline", 1);
    font(box, "Arial", 12.754705, 3);
    set_long(box, "fontlink", 1);
    set_float(box, "spacing_x", 0);
    set_float(box, "spacing_y", 0);
    // Making the border and all the backgrounds transparent leaves only the text visible, so the
    // button reads as a link.
    for (const char *a : {"bordercolor", "bgovercolor", "bgcolor", "bgoveroncolor", "bgoncolor"})
        set_colour(box, a, kTransparent);
    // This is the colour start_pulse begins from, so the first pulse step does not jump. From then
    // on pulse_apply overwrites textcolor, while the other two text colours stay as set here.
    set_colour(box, "textcolor", kTopRef[c]);
    set_colour(box, "textoncolor", kTopRef[c]);
    set_colour(box, "textovercolor", kTopRefOver[c]);
}

void style_panel(object *box, const Colour &border, const Colour &bg)
{
    set_long(box, "border", 2);
    set_long(box, "mode", 0);
    set_colour(box, "bordercolor", border);
    set_colour(box, "bgcolor", bg);
}

// Runs on every build, so fonts and colours of boxes saved in the help file are overwritten by
// those of the current category. The category indexes the tables unchecked and must stay within 0
// to 3.
void colour_boxes(Weaver *x)
{
    const long c = x->category;
    font(x->title, "Arial", 20.871338, 3);
    set_colour(x->title, "textcolor", kTopTitle[c]);
    if (x->haspicture) style_panel(x->pictureframe, kPicturePanel[c], kTransparent);
    font(x->digest, "Arial", 12.754705, 0);
    set_colour(x->digest, "textcolor", kTopTitle[c]);
    font(x->description, x->helpfontname->name, x->helpfontsize, 0);
    style_link(x->refbutton, c);
    style_link(x->transport, c);
    set_long(x->toppanel, "border", 0);
    set_long(x->toppanel, "mode", 1);
    set_colour(x->toppanel, "grad1", kGrad1[c]);
    set_colour(x->toppanel, "grad2", kGrad2[c]);
    for (object *t : {x->seetitle, x->itmtitle}) {
        font(t, "Arial", 11.595187, 1);
        set_colour(t, "textcolor", kSeeTitle[c]);
    }
    font(x->seemenu, "Arial", 11.595187, 0);
    style_panel(x->seepanel, kSeeBorder[c], kSeeBackground[c]);
    style_panel(x->itmpanel, kSeeBorder[c], kSeeBackground[c]);
}

// Lays the title and panel around the transport, which itself is not moved: a transport at 200,
// 300 gets its title at 197, 283 and its panel at 191, 279. shift_content also leaves all three
// alone, as their names contain "helpweaver", so they stay together.
void place_timing(Weaver *x)
{
    if (!live(x->transport)) return;
    rect b{};
    jbox_get_patching_rect(x->transport, &b);
    set_rect(x->itmtitle, b.x - 3, b.y - 17, 100, 20);
    set_rect(x->itmpanel, b.x - 9, b.y - 21, 158, 45);
    to_background(x->itmpanel);
}

void place_top(Weaver *x, double W)
{
    const double P = x->helppanelwidth;
    const double w = top_width(x, W);
    set_rect(x->title, x->haspicture ? 40 : 10, 8, x->haspicture ? w - 40 : w - 10, 20);
    set_rect(x->digest, 10, 36, w - 10, 20);
    // The position is always reset, but the size only when the box was made here, so a description
    // the author resized keeps its width and height.
    if (live(x->description)) {
        pt at{10, 57};
        jbox_set_patching_position(x->description, &at);
        if (x->descmade) {
            jsize size{w - 10, 20};
            jbox_set_patching_size(x->description, &size);
        }
    }
    // Aligns the button's right edge with the panel's. With a panel width of 495 in a window 800
    // wide, r is 500, and a button 150 wide starts at x 350; in a window 400 wide, r is 395. The
    // width is read from the box, so the call must come after its text and font have been set.
    if (live(x->refbutton)) {
        rect b{};
        jbox_get_patching_rect(x->refbutton, &b);
        const double r = P + 5 < W ? P + 5 : W - 5;
        set_rect(x->refbutton, r - b.width, 22, b.width, b.height);
    }
    if (x->haspicture) {
        set_rect(x->pictureframe, 10, 7, 31, 31);
        set_rect(x->picture, 14, 11, 23, 23);
    }
    set_rect(x->toppanel, 5, 5, w, 52);
    to_background(x->toppanel);
}

void place_seealso(Weaver *x, double x0, double y0)
{
    set_rect(x->seetitle, x0 + 5, y0 + 4, 100, 20);
    set_rect(x->seemenu, x0 + 5, y0 + 24, 130, 20);
    set_rect(x->seepanel, x0, y0, 140, 50);
    to_background(x->seepanel);
}

// The word may stand anywhere in the scripting name, so a box the author named with it counts as
// well and is left out of the shift. Unnamed boxes are never ours.
bool ours(object *box)
{
    symbol *name = jbox_get_varname(box);
    return name && *name->name && std::strstr(name->name, "helpweaver");
}

void shift_content(Weaver *x, object *p)
{
    if (!live(x->description)) return;
    rect d{};
    jbox_get_patching_rect(x->description, &d);
    const double b = d.y + d.height;
    // Stored even when nothing has to move, since a non-zero value is what makes pulse_apply run
    // this function once more.
    x->pendingshift = b;
    double m = 10000000;
    // Finds the highest visible box of the author's content. Hidden boxes do not count here,
    // though they are moved below with the others and so keep their distance to them. With no such
    // box, m keeps its huge start value and nothing moves.
    for (object *box = jpatcher_get_firstobject(p); box; box = jbox_get_nextobject(box)) {
        if (jbox_get_hidden(box) || ours(box)) continue;
        rect r{};
        jbox_get_patching_rect(box, &r);
        m = std::min(m, r.y);
    }
    // With a description from y 57 and 40 high, b is 97; content starting at 70 then moves down by
    // 27. Afterwards m equals b, so another call changes nothing unless the description has grown
    // or content has moved up.
    if (b <= m) return;
    const double delta = b - m;
    for (object *box = jpatcher_get_firstobject(p); box; box = jbox_get_nextobject(box)) {
        symbol *name = jbox_get_varname(box);
        // These two boxes carry our prefix but belong to the content, so they move along with it,
        // although they play no part in finding its top.
        const bool dac = name && (name == S("helpweaver_dac") || name == S("helpweaver_dac_text"));
        if (ours(box) && !dac) continue;
        rect r{};
        jbox_get_patching_rect(box, &r);
        r.y += delta;
        jbox_set_patching_rect(box, &r);
    }
    // Midpoints of patch lines have coordinates of their own and must be moved by the same amount,
    // or bent lines would lose their shape when the boxes move.
    for (object *line = jpatcher_get_firstline(p); line; line = jpatchline_get_nextline(line))
        if (jpatchline_get_nummidpoints(line) > 0) jpatchline_offsetmidpoints(line, 0, delta);
}

// Looked up afresh on each use instead of being kept in the record, because the deferred
// background change and the pulse run after build has returned, when the patcher may be gone.
// Callers must handle null.
object *owning_patcher(Weaver *x)
{
    object *p = nullptr;
    if (object_obex_lookup(x, S("#P"), &p) != RUV_ERR_NONE) return nullptr;
    return live(p) ? p : nullptr;
}

long host_background_of(void *, object *item)
{
    if (live(item) && object_classname(item) == S("jpatcher")) {
        jrgba c{kHostBackground.r, kHostBackground.g, kHostBackground.b, kHostBackground.a};
        jpatcher_set_bgcolor(item, &c);
    }
    return 0;
}

// Deferred by build, and effective only for category 3. It colours the patcher itself and then has
// host_background_of visit its subpatchers.
void change_bgcolor(Weaver *x, symbol *, long, atom *)
{
    if (x->category != 3) return;
    object *p = owning_patcher(x);
    if (!p) return;
    jrgba c{kHostBackground.r, kHostBackground.g, kHostBackground.b, kHostBackground.a};
    jpatcher_set_bgcolor(p, &c);
    object *stopped = nullptr;
    jpatcher_iterate(reinterpret_cast<jpatcher *>(p), host_background_of, x, JPATCHER_ITERATE_SUBPATCHERS,
                     &stopped);
}

// ---- the pulse -------------------------------------------------------------------------

void start_pulse(Weaver *x)
{
    // Each step is a tenth of the way between the two colours: red in category 0 goes from 0.27 to
    // 0.4, so its step is 0.013. A step may be negative, as in category 3. Alpha has no step and
    // stays as it starts.
    const Colour &from = kTopRef[x->category], &to = kTopRefOver[x->category];
    x->pulse[0] = from.r, x->pulse[1] = from.g, x->pulse[2] = from.b, x->pulse[3] = from.a;
    x->step[0] = (to.r - from.r) * 0.1, x->step[1] = (to.g - from.g) * 0.1,
    x->step[2] = (to.b - from.b) * 0.1;
    clock_fdelay(x->clock, 0);
}

// Takes eleven steps one way, then turns round, so red in category 0 climbs from 0.27 to about
// 0.413, slightly past its target, and comes back to 0.27. The turning tick changes no colour.
// After the way up the wait is 100, after the way down 1000, so the links rest longest in their
// normal colour.
void pulse_tick(Weaver *x)
{
    if (x->stepcount >= 11) {
        x->stepcount = 0;
        const bool wasup = x->direction == 1;
        x->direction = wasup ? 0 : 1;
        clock_fdelay(x->clock, wasup ? 100 : 1000);
        return;
    }
    const double sign = x->direction == 1 ? 1 : -1;
    for (int i = 0; i < 3; ++i) x->pulse[i] += sign * x->step[i];
    ++x->stepcount;
    clock_fdelay(x->clock, 100);
    // The tick only does arithmetic and timing; touching the boxes is left to pulse_apply through
    // the queue element.
    qelem_set(x->pulser);
}

void pulse_apply(Weaver *x)
{
    const Colour c{x->pulse[0], x->pulse[1], x->pulse[2], x->pulse[3]};
    set_colour(x->refbutton, "textcolor", c);
    set_colour(x->transport, "textcolor", c);
    // Repeats the shift once after the build, in case the description's height has changed since.
    // The reset must follow the call, because shift_content sets pendingshift again and would
    // otherwise cause another shift at every step of the pulse.
    if (x->pendingshift != 0) {
        if (object *p = owning_patcher(x)) shift_content(x, p);
        x->pendingshift = 0;
    }
}

// Can run again on the same patcher, since boxes are found by name before any are made. The order
// matters: the help name and picture decide which boxes are made, filling needs the boxes, and
// placing needs their final text and font.
void build(Weaver *x)
{
    object *p = owning_patcher(x);
    if (!p) return;
    symbol *file = jpatcher_get_filename(p);
    if (!file || !*file->name) file = jpatcher_get_name(p);
    std::string name = file ? file->name : "";
    // The suffix alone has 8 characters, so a shorter or equal name cannot also hold a class name.
    // Only the length is tested: a longer name without the suffix is used whole as the help name.
    if (name.size() <= 8) {
        object_error(
            &x->ob,
            "Don't know how you got there!\nOh yeah... now I remember... \nhelpweaver only works in a "
            "ruvhelp... ");
        return;
    }
    const std::string suffix = ".ruvhelp";
    // "metro.ruvhelp" becomes "metro". This has to happen before category_of, which looks at the
    // last character, and before the picture and class information are looked up by name.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    x->helpname = S(name.c_str());
    rect pr{};
    jpatcher_get_rect(p, &pr);
    const double W = pr.width;
    object *own = nullptr;
    if (object_obex_lookup(x, S("#B"), &own) != RUV_ERR_NONE || !live(own)) return;
    rect mine{};
    jbox_get_patching_rect(own, &mine);
    jbox_set_hidden(own, 1);
    // Must precede make_top, where haspicture decides the title's indent and whether picture boxes
    // are made.
    find_picture(x);
    x->category = category_of(name);
    make_top(x, p, W);
    make_timing(x, p);
    make_seealso(x, p, mine.x, mine.y);
    fill_top(x);
    fill_seealsos(x);
    colour_boxes(x);
    place_timing(x);
    // Must precede the shift, which measures the lower edge of the description at its final
    // position.
    place_top(x, W);
    shift_content(x, p);
    place_seealso(x, mine.x, mine.y);
    start_pulse(x);
    defer_low(x, M(change_bgcolor), nullptr, 0, nullptr);
}

void helpweaver_loadbang(Weaver *x)
{
    build(x);
}

// Writes up to 512 bytes, so the caller's buffer must hold that many.
void helpweaver_assist(Weaver *, void *, long m, long, char *s)
{
    if (m == 1 && s) std::snprintf(s, 512, "Hey, nothing expected here... it's just automatic!");
}

void *helpweaver_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Weaver *>(object_alloc(s_class));
    if (!x) return nullptr;
    // The first argument, if it is an integer, limits the description to that many lines;
    // otherwise 0 means the whole text.
    x->linelimit = argc > 0 && atom_gettype(argv) == atomtype_long ? long(atom_getlong(argv)) : 0;
    x->clock = clock_new(x, M(pulse_tick));
    x->pulser = qelem_new(x, M(pulse_apply));
    x->direction = 1;
    x->stepcount = 0;
    x->helpfontname = S("Arial");
    x->helpfontsize = 11.595187f;
    x->helppanelwidth = 495;
    x->helpname = nullptr;
    x->rows = linklist_new();
    // Rows are plain memory blocks from add_row and not objects; the flag tells the list so, for
    // when it disposes of them.
    linklist_flags(x->rows, ELEMENT_MEMORY);
    // Comes after the defaults so that attributes typed into the box override them.
    attr_args_process(x, short(argc), argv);
    return x;
}

void helpweaver_free(Weaver *x)
{
    if (x->rows) object_free(x->rows);
    x->rows = nullptr;
    // The clock and the queue element are unset before they are freed, so no pending tick can
    // reach a freed record.
    stop_pulse(x);
    if (x->clock) clock_free(x->clock);
    if (x->pulser) qelem_free(x->pulser);
    x->clock = nullptr;
    x->pulser = nullptr;
    // Ends the registrations made by listen_to, so that surviving boxes do not notify a freed
    // record. face() passes over those already gone. The boxes themselves are not freed here.
    for (object *box : {x->refbutton, x->seemenu, x->transport})
        if (object *o = face(box)) object_detach_byptr(x, o);
}

}  // namespace

// A null text sends "set" with no arguments, which differs from sending it an empty symbol.
void set_text(object *box, symbol *text)
{
    object *o = face(box);
    if (!o) return;
    atom a;
    atom_setsym(&a, text);
    object_method_typed(o, S("set"), text ? 1 : 0, text ? &a : nullptr, nullptr);
}

// Cancels both the next tick and a colour change already queued; cancelling the clock alone would
// let one last pulse_apply through. Accepts a record whose clock or queue element is null.
void stop_pulse(Weaver *x)
{
    if (x->clock) clock_unset(x->clock);
    if (x->pulser) qelem_unset(x->pulser);
}

}  // namespace helpweaver

using namespace helpweaver;

HELPWEAVER_EXPORT void ext_main(void *)
{
    common_symbols_init();
    ruvclass *c = class_new("helpweaver", M(helpweaver_new), M(helpweaver_free), sizeof(Weaver), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    class_addmethod(c, M(helpweaver_loadbang), "loadbang", atomtype_cant, 0);
    // A double click runs the same full build as loading does.
    class_addmethod(c, M(helpweaver_loadbang), "dblclick", atomtype_cant, 0);
    class_addmethod(c, M(helpweaver_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, M(weaver_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(method_true), "undocumented", atomtype_cant, 0);
    // The attributes are read and written straight at these offsets, so the declared types must
    // match the record's fields: a symbol pointer here and 32-bit floats for the two below.
    class_addattr(
        c, attr_offset_new("helpfontname", S("symbol"), 0, nullptr, nullptr, offsetof(Weaver, helpfontname)));
    class_addattr(c, attr_offset_new("helpfontsize", S("float32"), 0, nullptr, nullptr,
                                     offsetof(Weaver, helpfontsize)));
    class_addattr(c, attr_offset_new("helppanelwidth", S("float32"), 0, nullptr, nullptr,
                                     offsetof(Weaver, helppanelwidth)));
    class_register(S("box"), c);
    s_class = c;
}
