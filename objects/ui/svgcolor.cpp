// The SVG button box "svgcolor" and its component: five lists of colour pairs (the
// global look, mouse-over, mouse-down, on and off) recolour a copy of the box's SVG
// file for the state the component is in; the box keeps one component per patcher
// view, forgotten when that view lets it go.
#include "objects/ui/svgcolor.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "objects/internals_util.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jsvg.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

symbol *S(const char *s)
{
    return gensym(s);
}

constexpr int kLists = 5;
constexpr int kPairs = 8;
const char *const kListNames[kLists] = {"remap_global", "remap_mouseover", "remap_mousedown", "remap_on",
                                        "remap_off"};
enum { kGlobal = 0, kMouseOver = 1, kMouseDown = 2, kOn = 3, kOff = 4 };

struct RemapList {
    long count;
    jrgba source[kPairs];
    jrgba destination[kPairs];
};

struct ViewComponent {
    object *view;
    juce::Component::SafePointer<SvgButtonComponent> component;
};

struct t_svgcolor {
    jbox b;
    std::vector<ViewComponent> *components;  // one per view; the views own them
    object *view;                            // the view the box is visible in (attached)
    symbol *filename, *dataname, *dragrole;
    long dataindex;
    long value;
    char togglemode, draggable, freesize, pulsing, visible, drawcontentarea;
    RemapList lists[kLists];
    dictionary *held;
    long bordersize;
    double scratch[4];  // the storage the four remap attributes share
};

ruvclass *g_class = nullptr;

t_svgcolor *as_svgcolor(object *o)
{
    return o && !object_isnogood(o) && object_classname(o) == S("svgcolor")
               ? reinterpret_cast<t_svgcolor *>(o)
               : nullptr;
}

template <typename F>
void each_component(t_svgcolor *x, F f)
{
    for (ViewComponent &v : *x->components)
        if (SvgButtonComponent *c = v.component.getComponent()) f(*c);
}

void repaint_all(t_svgcolor *x)
{
    each_component(x, [](SvgButtonComponent &c) { c.repaint(); });
}

bool same(const jrgba &a, const jrgba &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

jrgba rgba_of(const atom *av)
{
    return {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
}

// A pair with the same source has its destination replaced; a new one is appended
// while the list has room.
void change_list(t_svgcolor *x, int index, const jrgba &source, const jrgba &destination)
{
    RemapList &l = x->lists[index];
    for (long i = 0; i < l.count; ++i)
        if (same(l.source[i], source)) {
            l.destination[i] = destination;
            repaint_all(x);
            return;
        }
    if (l.count >= kPairs) return;
    l.source[l.count] = source;
    l.destination[l.count] = destination;
    ++l.count;
    repaint_all(x);
}

void remap_message(t_svgcolor *x, symbol *s, long ac, atom *av)
{
    int index = -1;
    for (int i = 0; i < kLists; ++i)
        if (s == S(kListNames[i])) index = i;
    if (index < 0) return;
    if (ac < 8 || !av) {
        object_error(&x->b.ob, "%s requires 8 arguments", s->name);
        return;
    }
    change_list(x, index, rgba_of(av), rgba_of(av + 4));
}

void svgcolor_clear(t_svgcolor *x, symbol *, long ac, atom *av)
{
    symbol *which = ac > 0 && av && atom_gettype(av) == atomtype_sym ? atom_getsym(av) : S("");
    for (int i = 0; i < kLists; ++i)
        if (which == S("") || which == S(kListNames[i])) x->lists[i].count = 0;
    repaint_all(x);
}

void svgcolor_getremap(t_svgcolor *x, long index, long *count, jrgba *sources, jrgba *destinations)
{
    if (index < 0 || index >= kLists) {
        if (count) *count = 0;
        return;
    }
    const RemapList &l = x->lists[index];
    if (count) *count = l.count;
    for (long i = 0; i < l.count; ++i) {
        if (sources) sources[i] = l.source[i];
        if (destinations) destinations[i] = l.destination[i];
    }
}

void svgcolor_int(t_svgcolor *x, long n)
{
    x->value = n;
    each_component(x, [n](SvgButtonComponent &c) { c.setState(static_cast<int>(n)); });
    jbox_redraw(&x->b);
}

void svgcolor_getname(t_svgcolor *x, symbol **out)
{
    if (out) *out = x->dataname;
}

void svgcolor_dictionary(t_svgcolor *x, symbol *name)
{
    dictionary *d = name ? dictobj_findregistered_retain(name) : nullptr;
    if (!d) {
        object_error(&x->b.ob, "no dictionary named %s", name ? name->name : "");
        return;
    }
    if (x->held) dictobj_release(x->held);
    x->held = d;
    x->dataname = name;
    x->dragrole = S("patcherdictionary");
}

void svgcolor_pulsate(t_svgcolor *x, long on)
{
    const char flag = on ? 1 : 0;
    if (flag == x->pulsing) return;
    x->pulsing = flag;
    each_component(x, [flag](SvgButtonComponent &c) { flag ? c.startPulsing() : c.stopPulsing(); });
}

void svgcolor_reload(t_svgcolor *x)
{
    each_component(x, [](SvgButtonComponent &c) { c.reload(); });
}

void svgcolor_newpatcherview(t_svgcolor *x, object *view)
{
    if (!view) return;
    auto *c = new SvgButtonComponent(&x->b.ob, view, x->filename);
    c->setVisible(x->visible != 0);
    if (!object_method(view, S("setcontainedcomponent"), x, c)) {
        delete c;
        return;
    }
    x->components->push_back({view, c});
    c->setToggleMode(x->togglemode != 0);
    c->setState(static_cast<int>(x->value));
    c->setKeepProportions(!x->freesize);
    c->setDrawContentArea(x->drawcontentarea != 0);
    if (x->pulsing) c->startPulsing();
    c->repaint();
}

// The view deletes the component with the box's component there: the box forgets it.
void svgcolor_freepatcherview(t_svgcolor *x, object *view)
{
    auto &v = *x->components;
    v.erase(std::remove_if(v.begin(), v.end(), [view](const ViewComponent &e) { return e.view == view; }),
            v.end());
}

void svgcolor_patcherview_vis(t_svgcolor *x, object *view)
{
    if (!view || view == x->view) return;
    if (x->view) object_detach_byptr(x, x->view);
    x->view = view;
    object_attach_byptr(x, view);
}

void svgcolor_patcherview_invis(t_svgcolor *x, object *view)
{
    if (!x->view || (view && view != x->view)) return;
    object_detach_byptr(x, x->view);
    x->view = nullptr;
}

// ---- attributes ----------------------------------------------------------------------------

ruv_err set_filename(t_svgcolor *x, object *, long ac, atom *av)
{
    x->filename = ac > 0 && av ? atom_getsym(av) : S("");
    each_component(x, [x](SvgButtonComponent &c) { c.setFilename(x->filename); });
    return RUV_ERR_NONE;
}

ruv_err set_togglemode(t_svgcolor *x, object *, long ac, atom *av)
{
    x->togglemode = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    each_component(x, [x](SvgButtonComponent &c) { c.setToggleMode(x->togglemode != 0); });
    return RUV_ERR_NONE;
}

ruv_err set_visible(t_svgcolor *x, object *, long ac, atom *av)
{
    x->visible = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    each_component(x, [x](SvgButtonComponent &c) { c.setVisible(x->visible != 0); });
    return RUV_ERR_NONE;
}

ruv_err set_drawcontentarea(t_svgcolor *x, object *, long ac, atom *av)
{
    x->drawcontentarea = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    each_component(x, [x](SvgButtonComponent &c) {
        c.setDrawContentArea(x->drawcontentarea != 0);
        c.repaint();
    });
    return RUV_ERR_NONE;
}

ruv_err set_freesize(t_svgcolor *x, object *, long ac, atom *av)
{
    x->freesize = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    each_component(x, [x](SvgButtonComponent &c) {
        c.setKeepProportions(!x->freesize);
        c.repaint();
    });
    return RUV_ERR_NONE;
}

// The four remap attributes change the destination of the first pair of their list,
// from what its first slot holds (transparent black until a pair was ever stored).
template <int List>
ruv_err set_remap_attr(t_svgcolor *x, object *, long ac, atom *av)
{
    if (ac != 4 || !av) return RUV_ERR_NONE;
    for (int i = 0; i < 4; ++i) x->scratch[i] = atom_getfloat(av + i);
    change_list(x, List, x->lists[List].source[0], rgba_of(av));
    return RUV_ERR_NONE;
}

// ---- life ----------------------------------------------------------------------------------

void *svgcolor_new(symbol *, long argc, atom *argv)
{
    if (!object_dictionaryarg(argc, argv)) return nullptr;
    auto *x = static_cast<t_svgcolor *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->components = new std::vector<ViewComponent>();
    x->view = nullptr;
    x->filename = x->dataname = S("");
    x->dragrole = S("object");
    x->dataindex = 0;
    x->value = 0;
    x->togglemode = x->freesize = x->pulsing = x->drawcontentarea = 0;
    x->draggable = x->visible = 1;
    std::memset(x->lists, 0, sizeof x->lists);
    x->held = nullptr;
    x->bordersize = 0;
    std::memset(x->scratch, 0, sizeof x->scratch);
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        delete x->components;
        x->components = nullptr;
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    attr_dictionary_process(x, object_dictionaryarg(argc, argv));
    jbox_ready(&x->b);
    return x;
}

void svgcolor_free(t_svgcolor *x)
{
    if (x->view) object_detach_byptr(x, x->view);
    x->view = nullptr;
    jbox_free(&x->b);
    if (x->held) dictobj_release(x->held);
    x->held = nullptr;
    delete x->components;
    x->components = nullptr;
}

void add_attr(ruvclass *c, object *a, bool save, bool paint = false)
{
    if (!a) return;
    symbol *name = attr_getname(a);
    if (class_addattr(c, a) != RUV_ERR_NONE) {
        object_free(a);
        return;
    }
    if (save) class_attr_addattr_parse(c, name->name, "save", S("long"), 0, "1");
    if (paint) class_attr_addattr_parse(c, name->name, "paint", S("long"), 0, "1");
}

void make_class()
{
    ruvclass *c = class_new("svgcolor", as_method(svgcolor_new), as_method(svgcolor_free), sizeof(t_svgcolor),
                            nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    for (const char *name : kListNames) class_addmethod(c, as_method(remap_message), name, atomtype_gimme, 0);
    class_addmethod(c, as_method(svgcolor_clear), "clear", atomtype_gimme, 0);
    class_addmethod(c, as_method(svgcolor_getremap), "getremap", atomtype_cant, 0);
    class_addmethod(c, as_method(svgcolor_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(svgcolor_getname), "getname", atomtype_cant, 0);
    class_addmethod(c, as_method(svgcolor_dictionary), "dictionary", atomtype_sym, 0);
    class_addmethod(c, as_method(svgcolor_pulsate), "pulsate", atomtype_long, 0);
    class_addmethod(c, as_method(svgcolor_reload), "reload", 0);
    class_addmethod(c, as_method(svgcolor_patcherview_vis), "patcherview_vis", atomtype_cant, 0);
    class_addmethod(c, as_method(svgcolor_patcherview_invis), "patcherview_invis", atomtype_cant, 0);
    class_addmethod(c, as_method(svgcolor_newpatcherview), "newpatcherview", atomtype_cant, 0);
    class_addmethod(c, as_method(svgcolor_freepatcherview), "freepatcherview", atomtype_cant, 0);

    symbol *sym = S("symbol"), *lng = S("long"), *chr = S("char"), *f64 = S("float64");
#define OFF(f) static_cast<long>(offsetof(t_svgcolor, f))
    add_attr(c, attr_offset_new("filename", sym, 0, nullptr, as_method(set_filename), OFF(filename)), true,
             true);
    add_attr(c, attr_offset_new("dataname", sym, 0, nullptr, nullptr, OFF(dataname)), true);
    add_attr(c, attr_offset_new("dataindex", lng, 0, nullptr, nullptr, OFF(dataindex)), true);
    add_attr(c, attr_offset_new("togglemode", chr, 0, nullptr, as_method(set_togglemode), OFF(togglemode)),
             true);
    add_attr(c, attr_offset_new("dragrole", sym, 0, nullptr, nullptr, OFF(dragrole)), false);
    add_attr(c, attr_offset_new("draggable", chr, 0, nullptr, nullptr, OFF(draggable)), true);
    class_attr_addattr_parse(c, "draggable", "style", sym, 0, "onoff");
    class_attr_addattr_parse(c, "draggable", "label", sym, 0, "Draggable");
    add_attr(c, attr_offset_new("freesize", chr, 0, nullptr, as_method(set_freesize), OFF(freesize)), false);
    add_attr(c, attr_offset_new("visible", chr, 0, nullptr, as_method(set_visible), OFF(visible)), false);
    add_attr(c, attr_offset_new("bordersize", lng, 0, nullptr, nullptr, OFF(bordersize)), false, true);
    add_attr(c,
             attr_offset_new("drawcontentarea", chr, 0, nullptr, as_method(set_drawcontentarea),
                             OFF(drawcontentarea)),
             false);
    add_attr(c,
             attr_offset_array_new("off_remap", f64, 4, 0, nullptr, as_method(set_remap_attr<kOff>), 0,
                                   OFF(scratch)),
             false, true);
    add_attr(c,
             attr_offset_array_new("mouseover_remap", f64, 4, 0, nullptr,
                                   as_method(set_remap_attr<kMouseOver>), 0, OFF(scratch)),
             false, true);
    add_attr(c,
             attr_offset_array_new("mousedown_remap", f64, 4, 0, nullptr,
                                   as_method(set_remap_attr<kMouseDown>), 0, OFF(scratch)),
             false, true);
    add_attr(c,
             attr_offset_array_new("on_remap", f64, 4, 0, nullptr, as_method(set_remap_attr<kOn>), 0,
                                   OFF(scratch)),
             false, true);
#undef OFF
    // What a new button starts with is left out of its saved box.
    for (const char *name : {"filename", "dataname"})
        class_attr_addattr_parse(c, name, "default", sym, 0, "\"\"");
    class_attr_addattr_parse(c, "dataindex", "default", lng, 0, "0");
    class_attr_addattr_parse(c, "togglemode", "default", chr, 0, "0");
    class_attr_addattr_parse(c, "draggable", "default", chr, 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 200. 200.");
    class_register(S("box"), c);
    g_class = c;
}

}  // namespace

// ---- the component ---------------------------------------------------------------------------

SvgButtonComponent::SvgButtonComponent(object *box, object *view, symbol *filename)
    : box_(box), view_(view), filename_(filename)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    load(false);
}

SvgButtonComponent::~SvgButtonComponent()
{
    stopTimer();
}

// The cached drawing is copied: another box reloading the same file drops the cache's.
void SvgButtonComponent::load(bool again)
{
    if (again) {
        if (!drawing_) return;
        jsvg_uncache_drawable(filename_);
    }
    void *found = nullptr;
    if (filename_ && filename_ != S("")) jsvg_load_drawable(filename_, &found);
    auto *cached = static_cast<juce::Drawable *>(found);
    if (again && !cached) return;
    drawing_ = cached ? cached->createCopy() : nullptr;
    if (again || !remapper_)
        remapper_ = std::make_unique<DrawableRemapper>(drawing_.get());
    else
        remapper_->setDrawable(drawing_.get());
    copy_.reset();
    copyKey_.clear();
    repaint();
}

void SvgButtonComponent::setFilename(symbol *filename)
{
    filename_ = filename;
    load(false);
}

void SvgButtonComponent::reload()
{
    load(true);
}

void SvgButtonComponent::setState(int state)
{
    if (state == state_) return;
    state_ = state;
    repaint();
}

void SvgButtonComponent::startPulsing()
{
    opacity_ = 1.0f;
    pulseStep_ = 0.05f;
    startTimer(50);
}

void SvgButtonComponent::stopPulsing()
{
    stopTimer();
}

void SvgButtonComponent::timerCallback()
{
    opacity_ -= pulseStep_;
    if (opacity_ <= 0.5f || opacity_ >= 1.0f) pulseStep_ = -pulseStep_;
    repaint();
}

void SvgButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    over_ = true;
    object_notify(box_, S("mouseenter"), nullptr);
    repaint();
}

void SvgButtonComponent::mouseExit(const juce::MouseEvent &)
{
    over_ = false;
    repaint();
    object_notify(box_, S("mouseleave"), nullptr);
}

void SvgButtonComponent::mouseDown(const juce::MouseEvent &)
{
    down_ = true;
    repaint();
    object_notify(box_, S("mousedown"), nullptr);
}

void SvgButtonComponent::mouseUp(const juce::MouseEvent &e)
{
    down_ = false;
    if (toggleMode_) state_ = state_ ? 0 : 1;
    repaint();
    if (!e.mouseWasDraggedSinceMouseDown()) object_notify(box_, S("mouseup"), nullptr);
}

const juce::Drawable *SvgButtonComponent::remapped()
{
    if (!drawing_ || !remapper_ || !as_svgcolor(box_)) return nullptr;
    struct Asked {
        long count = 0;
        jrgba source[kPairs], destination[kPairs];
    };
    auto ask = [this](int list, Asked &a) {
        a.count = 0;
        object_method(box_, S("getremap"), reinterpret_cast<void *>(static_cast<long>(list)), &a.count,
                      a.source, a.destination);
        a.count = std::clamp(a.count, 0L, static_cast<long>(kPairs));
    };
    Asked global, state;
    ask(kGlobal, global);
    bool asked = false;
    if (down_) {
        ask(kMouseDown, state);
        asked = true;
    }
    if (over_ && (state.count == 0 || !down_)) {
        ask(kMouseOver, state);
        asked = true;
    }
    if (state_ && (!asked || state.count == 0 || !over_)) {
        ask(kOn, state);
        asked = true;
    }
    if (state.count == 0) ask(kOff, state);

    std::vector<double> key;
    key.reserve(static_cast<size_t>(global.count + state.count) * 8 + 1);
    auto add = [&key](const Asked &a) {
        for (long i = 0; i < a.count; ++i)
            for (const jrgba *c : {&a.source[i], &a.destination[i]})
                key.insert(key.end(), {c->red, c->green, c->blue, c->alpha});
    };
    add(global);
    key.push_back(-1);  // where the state's pairs begin
    add(state);
    if (copy_ && key == copyKey_) return copy_.get();

    auto colour = [](const jrgba &c) {
        return juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                           static_cast<float>(c.blue), static_cast<float>(c.alpha));
    };
    remapper_->clear();
    // The state's pairs go on top of the global ones.
    for (const Asked *a : {&global, &state})
        for (long i = 0; i < a->count; ++i)
            remapper_->setMapColor(colour(a->source[i]), colour(a->destination[i]));
    copy_ = remapper_->createRemappedCopy();
    copyKey_ = std::move(key);
    return copy_.get();
}

void SvgButtonComponent::paint(juce::Graphics &g)
{
    const juce::Drawable *copy = remapped();
    if (!copy) return;
    const auto *composite = dynamic_cast<const juce::DrawableComposite *>(drawing_.get());
    const bool contentArea = drawContentArea_ && composite;
    const juce::Rectangle<float> source =
        contentArea ? composite->getContentArea() : drawing_->getDrawableBounds();
    if (source.isEmpty()) return;
    const t_svgcolor *x = as_svgcolor(box_);
    const float b = x ? static_cast<float>(x->bordersize) : 0.0f;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    juce::Rectangle<float> target =
        keepProportions_
            ? juce::Rectangle<float>(b, b, std::min(w - 2 * b, h - 2 * b), std::min(w - 2 * b, h - 2 * b))
            : juce::Rectangle<float>(b, b, w - 2 * b, h - 2 * b);
    if (target.isEmpty()) return;
    const juce::AffineTransform fit =
        juce::RectanglePlacement(juce::RectanglePlacement::centred).getTransformToFit(source, target);
    if (contentArea) {
        juce::Graphics::ScopedSaveState saved(g);
        g.addTransform(fit);
        g.reduceClipRegion(
            juce::Rectangle<int>(static_cast<int>(source.getX()), static_cast<int>(source.getY()),
                                 static_cast<int>(source.getWidth()), static_cast<int>(source.getHeight())));
        copy->draw(g, opacity_);
    } else {
        copy->draw(g, opacity_, fit);
    }
}

void svgcolor_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, make_class);
}
