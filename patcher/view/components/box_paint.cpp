// How a box component draws its box in a view: a drawing context in box
// coordinates (canvas units from the box's corner, margin included) published on
// the view while the box's own paint code runs, clipped to the box; the cached
// background; the selection outline, border, ports, presentation frame, drag
// highlight and annotation mark drawn around it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/textfield_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/attr.h"
#include "ruv/color.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jboxlayer.h"
#include "ruv/jcolor.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *text)
{
    return gensym(text);
}

jbox *B(object *box)
{
    return reinterpret_cast<jbox *>(box);
}

// Only the canvas's box selection marks a box selected: while it holds nothing, no
// box painted needs to look the mark up among its properties.
bool selected_in_canvas(const BoxComponent &c)
{
    return c.getCanvas().boxselectcount() != 0 && c.isSelected();
}

bool same(const jrgba &a, const jrgba &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

jrgba named(symbol *name, jrgba fallback, jrgba *second = nullptr)
{
    jrgba on = fallback, off = fallback;
    if (jcolor_getcolor(name, &on, &off) != 0 && second) *second = off;
    return on;
}

// The names every box's paint asks with, looked up once.
struct PaintSyms {
    symbol *paint = S("paint"), *paintoverchildren = S("paintoverchildren"), *cornersize = S("cornersize"),
           *selection_aware = S("selection_aware"), *formatpalette_istarget = S("formatpalette_istarget"),
           *bgcolor = S("bgcolor"), *inletinfo = S("inletinfo"),
           *patcher_box_selection = S("patcher_box_selection"),
           *patcher_io_unconnected = S("patcher_io_unconnected"),
           *toolbar_background_active = S("toolbar_background_active"),
           *patcher_hot_inlet = S("patcher_hot_inlet"), *patcher_cool_inlet = S("patcher_cool_inlet"),
           *patcher_outlet = S("patcher_outlet"), *presentation_frame = S("presentation_frame");
};

const PaintSyms &syms()
{
    static const PaintSyms s;
    return s;
}

void rounded(t_jgraphics *g, double x, double y, double w, double h, double radius)
{
    if (radius > 0)
        jgraphics_rectangle_rounded(g, x, y, w, h, 2 * radius, 2 * radius);
    else
        jgraphics_rectangle(g, x, y, w, h);
}

// A disc, or the half of it inside the box: the lower half on the top edge (inlets),
// the upper half on the bottom edge (outlets).
void port_shape(t_jgraphics *g, double x, double y, double size, bool full, bool outlet)
{
    const double r = size / 2, cx = x + r, cy = y + r;
    if (full)
        jgraphics_ellipse(g, x, y, size, size);
    else if (outlet)
        jgraphics_arc(g, cx, cy, r, M_PI, 2 * M_PI);
    else
        jgraphics_arc(g, cx, cy, r, 0, M_PI);
    jgraphics_close_path(g);
}

// The half disc of a port of this size at the origin, made once: the toolkit lays an
// arc out point by point, and every box paints each of its ports.
const juce::Path &half_disc(double size, bool outlet)
{
    struct Shape {
        double size;
        bool outlet;
        juce::Path path;
    };
    static std::vector<Shape> shapes;
    for (const Shape &s : shapes)
        if (s.size == size && s.outlet == outlet) return s.path;
    const double from = outlet ? M_PI : 0, to = outlet ? 2 * M_PI : M_PI;
    juce::Path p;
    p.addArc(0, 0, static_cast<float>(size), static_cast<float>(size), static_cast<float>(from + M_PI / 2),
             static_cast<float>(to + M_PI / 2), true);
    p.closeSubPath();
    shapes.push_back({size, outlet, std::move(p)});
    return shapes.back().path;
}

void fill_shape(t_jgraphics *g, const jrgba &c, double x, double y, double size, bool full, bool outlet)
{
    jgraphics_set_source_jrgba(g, &c);
    if (!full && g->path.isEmpty()) {
        g->path.addPath(half_disc(size, outlet),
                        juce::AffineTransform::translation(static_cast<float>(x), static_cast<float>(y))
                            .followedBy(g->state->user_matrix));
    } else {
        port_shape(g, x, y, size, full, outlet);
    }
    jgraphics_fill(g);
}

// One shape of a port: a disc (or the half of it inside the box) of this size and
// colour, placed from the port's corner.
struct PortShape {
    double dx, dy, size;
    bool full;
    jrgba colour;
};

// Ports drawn once for each zoom, phase on the pixel grid and look, then copied: a
// canvas of boxes otherwise builds an edge table from an arc for every port of every
// box on its first paint. A picture is the same shapes filled under the same
// transform as the port itself, so it shows the same pixels.
class PortPictures {
public:
    // Draws the port from its picture; false (nothing drawn) when the context cannot
    // take one: a transform that turns or mirrors, a colour transform, a path under
    // way, or a toolkit context scaled by itself.
    bool draw(t_jgraphics *g, double x, double y, bool outlet, const PortShape *shapes, int count)
    {
        if (count < 1 || count > kMostShapes) return false;
        juce::AffineTransform t;
        float px = 0, py = 0;
        if (!usable(g, x, y, t, px, py)) return false;
        const float ix = std::floor(px), iy = std::floor(py);
        Key key{t.mat00, t.mat11, px - ix, py - iy, outlet, count, {}};
        // The context's colour transform is plain (usable), so a shape's colour is its
        // toolkit colour as setting it as the source would make it.
        for (int k = 0; k < count; ++k)
            key.shapes[k] = {shapes[k].dx, shapes[k].dy, shapes[k].size, shapes[k].full,
                             juce_color_from_jrgba(&shapes[k].colour).getARGB()};
        const Picture *picture = find(key);
        if (!picture) picture = make(key);
        if (!picture) return false;
        blit(g, picture->image, static_cast<int>(ix) + picture->x, static_cast<int>(iy) + picture->y);
        return true;
    }

    // One port to draw: its corner, side and shapes.
    struct Port {
        double x, y;
        bool outlet;
        int count;
        PortShape shapes[2];
    };
    // Draws every port of a box from one picture of them all, made on the second draw
    // of the same ports the same way; false (nothing drawn) when the context cannot take
    // one, the picture would be large, or these ports were not yet drawn this way. Each
    // picture copied costs about what a few hundred pixels do, so a small box's ports
    // copied at once cost a fraction of their copies one by one.
    bool drawAll(t_jgraphics *g, const Port *ports, int count)
    {
        if (count < 2 || count > kMostGroupPorts) return false;
        juce::AffineTransform t;
        float px = 0, py = 0;
        if (!usable(g, ports[0].x, ports[0].y, t, px, py)) return false;
        const float ix = std::floor(px), iy = std::floor(py);
        GroupPort placed[kMostGroupPorts];
        for (int k = 0; k < count; ++k) {
            const Port &port = ports[k];
            if (port.count < 1 || port.count > kMostShapes) return false;
            placed[k] = {port.x - ports[0].x, port.y - ports[0].y, port.outlet, port.count, {}};
            for (int n = 0; n < port.count; ++n) {
                const PortShape &sh = port.shapes[n];
                placed[k].shapes[n] = {sh.dx, sh.dy, sh.size, sh.full,
                                       juce_color_from_jrgba(&sh.colour).getARGB()};
            }
        }
        const float fx = px - ix, fy = py - iy;
        auto found = std::find_if(groups_.begin(), groups_.end(), [&](const Group &o) {
            return o.sx == t.mat00 && o.sy == t.mat11 && o.fx == fx && o.fy == fy &&
                   std::equal(o.ports.begin(), o.ports.end(), placed, placed + count);
        });
        if (found == groups_.end()) {
            if (groups_.size() >= kMostPictures) groups_.erase(groups_.begin());
            groups_.push_back({t.mat00, t.mat11, fx, fy, {placed, placed + count}, {}, false, false});
            return false;
        }
        if (found->direct) return false;
        if (!found->made && !makeGroup(*found)) {
            found->direct = true;
            return false;
        }
        blit(g, found->pieces, static_cast<int>(ix), static_cast<int>(iy));
        return true;
    }

private:
    static constexpr int kMostShapes = 2;
    static constexpr size_t kMostPictures = 64;
    static constexpr int kMostGroupPorts = 32;
    // Past this many pixels copying a group's picture costs more than copying its ports.
    static constexpr int kMostGroupPixels = 4096;

    // Whether the context can take a picture at (x, y), with its transform and where
    // (x, y) falls on the device; false too for a corner out of reach.
    static bool usable(t_jgraphics *g, double x, double y, juce::AffineTransform &t, float &px, float &py)
    {
        t_jgraphics_state *s = g->state;
        juce::Graphics *toolkit = s->surface ? s->surface->graphics : nullptr;
        if (!toolkit || !g->path.isEmpty()) return false;
        static const double plain[8] = {1, 0, 1, 0, 1, 0, 1, 0};
        if (!std::equal(std::begin(plain), std::end(plain), s->color_transform)) return false;
        t = s->user_matrix.followedBy(s->device_transform);
        if (t.mat01 != 0 || t.mat10 != 0 || !(t.mat00 > 0) || !(t.mat11 > 0)) return false;
        if (toolkit->getInternalContext().getPhysicalPixelScaleFactor() != 1.0f) return false;
        px = static_cast<float>(x);
        py = static_cast<float>(y);
        t.transformPoint(px, py);
        return std::isfinite(px) && std::isfinite(py) && std::fabs(px) <= 1e6f && std::fabs(py) <= 1e6f;
    }

    // A part of a picture holding ink, and its corner from the pixel holding the
    // picture's own corner.
    struct Piece {
        juce::Image image;
        int x, y;
    };

    static void blit(t_jgraphics *g, const juce::Image &image, int x, int y)
    {
        const Piece whole{image, 0, 0};
        blit(g, &whole, 1, x, y);
    }

    static void blit(t_jgraphics *g, const std::vector<Piece> &pieces, int x, int y)
    {
        blit(g, pieces.data(), pieces.size(), x, y);
    }

    static void blit(t_jgraphics *g, const Piece *pieces, size_t count, int x, int y)
    {
        t_jgraphics_state *s = g->state;
        juce::Graphics *toolkit = s->surface->graphics;
        for (size_t k = 0; k < count; ++k)
            jgraphics_draw_picture_at(*toolkit, pieces[k].image, x + pieces[k].x, y + pieces[k].y);
        // The toolkit's fill is the context's source again, as after a fill of its own.
        if (s->source)
            toolkit->setFillType(
                s->source->getFillType(s->source_matrix.followedBy(s->device_transform), 1.0));
    }

    // The rows of the picture that hold ink, in runs, each cut to the columns holding
    // ink. A box's inlets lie along its top edge and its outlets along the bottom, and
    // copying the empty rows between them costs more than copying another piece.
    static std::vector<Piece> inked_pieces(const juce::Image &image, int x0, int y0)
    {
        std::vector<Piece> pieces;
        const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
        int top = -1, left = data.width, right = -1;
        const auto cut = [&](int bottom) {
            if (top < 0) return;
            const juce::Rectangle<int> r(left, top, right - left + 1, bottom - top);
            pieces.push_back({image.getClippedImage(r).createCopy(), x0 + r.getX(), y0 + r.getY()});
            top = -1, left = data.width, right = -1;
        };
        for (int y = 0; y < data.height; ++y) {
            const auto *row = reinterpret_cast<const juce::PixelARGB *>(data.getLinePointer(y));
            int first = 0;
            while (first < data.width && row[first].getNativeARGB() == 0) ++first;
            if (first == data.width) {
                cut(y);
                continue;
            }
            int last = data.width - 1;
            while (row[last].getNativeARGB() == 0) --last;
            if (top < 0) top = y;
            left = std::min(left, first);
            right = std::max(right, last);
        }
        cut(data.height);
        return pieces;
    }
    struct Shape {
        double dx, dy, size;
        bool full;
        uint32_t argb;
        bool operator==(const Shape &o) const
        {
            return dx == o.dx && dy == o.dy && size == o.size && full == o.full && argb == o.argb;
        }
    };
    struct Key {
        float sx, sy, fx, fy;  // the scale, and where the port's corner falls in its pixel
        bool outlet;
        int count;
        Shape shapes[kMostShapes];
        bool operator==(const Key &o) const
        {
            if (sx != o.sx || sy != o.sy || fx != o.fx || fy != o.fy || outlet != o.outlet ||
                count != o.count)
                return false;
            for (int k = 0; k < count; ++k)
                if (!(shapes[k] == o.shapes[k])) return false;
            return true;
        }
    };
    struct Picture {
        Key key;
        juce::Image image;
        int x, y;  // the image's corner from the pixel holding the port's corner
    };
    // A port of a group, placed from the first port's corner.
    struct GroupPort {
        double dx, dy;
        bool outlet;
        int count;
        Shape shapes[kMostShapes];
        bool operator==(const GroupPort &o) const
        {
            if (dx != o.dx || dy != o.dy || outlet != o.outlet || count != o.count) return false;
            for (int k = 0; k < count; ++k)
                if (!(shapes[k] == o.shapes[k])) return false;
            return true;
        }
    };
    struct Group {
        float sx, sy, fx, fy;  // the scale, and where the first port's corner falls in its pixel
        std::vector<GroupPort> ports;
        // The picture's inked parts, placed from the pixel holding the first port's corner.
        std::vector<Piece> pieces;
        bool made, direct;
    };

    const Picture *find(const Key &key) const
    {
        for (const Picture &p : pictures_)
            if (p.key == key) return &p;
        return nullptr;
    }

    const Picture *make(const Key &key)
    {
        double left = 0, top = 0, right = 0, bottom = 0;
        for (int k = 0; k < key.count; ++k) {
            const Shape &sh = key.shapes[k];
            left = k ? std::min(left, sh.dx) : sh.dx;
            top = k ? std::min(top, sh.dy) : sh.dy;
            right = k ? std::max(right, sh.dx + sh.size) : sh.dx + sh.size;
            bottom = k ? std::max(bottom, sh.dy + sh.size) : sh.dy + sh.size;
        }
        const int x0 = static_cast<int>(std::floor(key.fx + left * key.sx)) - 1;
        const int y0 = static_cast<int>(std::floor(key.fy + top * key.sy)) - 1;
        const int x1 = static_cast<int>(std::ceil(key.fx + right * key.sx)) + 1;
        const int y1 = static_cast<int>(std::ceil(key.fy + bottom * key.sy)) + 1;
        if (x1 - x0 > 4096 || y1 - y0 > 4096) return nullptr;
        t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, x1 - x0, y1 - y0);
        if (!surface) return nullptr;
        if (t_jgraphics *pg = jgraphics_create(surface)) {
            jgraphics_translate(pg, key.fx - x0, key.fy - y0);
            jgraphics_scale(pg, key.sx, key.sy);
            for (int k = 0; k < key.count; ++k) {
                const Shape &sh = key.shapes[k];
                const juce::Colour c(sh.argb);
                const jrgba colour = jrgba_from_juce_color(c);
                fill_shape(pg, colour, sh.dx, sh.dy, sh.size, sh.full, key.outlet);
            }
            jgraphics_destroy(pg);
        }
        if (pictures_.size() >= kMostPictures) pictures_.clear();
        pictures_.push_back({key, surface->image, x0, y0});
        jgraphics_surface_destroy(surface);
        return &pictures_.back();
    }

    bool makeGroup(Group &group)
    {
        double left = 0, top = 0, right = 0, bottom = 0;
        bool first = true;
        for (const GroupPort &port : group.ports)
            for (int k = 0; k < port.count; ++k) {
                const Shape &sh = port.shapes[k];
                const double x = port.dx + sh.dx, y = port.dy + sh.dy;
                left = first ? x : std::min(left, x);
                top = first ? y : std::min(top, y);
                right = first ? x + sh.size : std::max(right, x + sh.size);
                bottom = first ? y + sh.size : std::max(bottom, y + sh.size);
                first = false;
            }
        const int x0 = static_cast<int>(std::floor(group.fx + left * group.sx)) - 1;
        const int y0 = static_cast<int>(std::floor(group.fy + top * group.sy)) - 1;
        const int x1 = static_cast<int>(std::ceil(group.fx + right * group.sx)) + 1;
        const int y1 = static_cast<int>(std::ceil(group.fy + bottom * group.sy)) + 1;
        if (static_cast<long>(x1 - x0) * (y1 - y0) > kMostGroupPixels) return false;
        t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, x1 - x0, y1 - y0);
        if (!surface) return false;
        if (t_jgraphics *pg = jgraphics_create(surface)) {
            jgraphics_translate(pg, group.fx - x0, group.fy - y0);
            jgraphics_scale(pg, group.sx, group.sy);
            for (const GroupPort &port : group.ports)
                for (int k = 0; k < port.count; ++k) {
                    const Shape &sh = port.shapes[k];
                    const jrgba colour = jrgba_from_juce_color(juce::Colour(sh.argb));
                    fill_shape(pg, colour, port.dx + sh.dx, port.dy + sh.dy, sh.size, sh.full, port.outlet);
                }
            jgraphics_destroy(pg);
        }
        group.pieces = inked_pieces(surface->image, x0, y0);
        group.made = true;
        jgraphics_surface_destroy(surface);
        return true;
    }

    std::vector<Picture> pictures_;
    std::vector<Group> groups_;
};

PortPictures &port_pictures()
{
    static PortPictures pictures;
    return pictures;
}

// Fills the shapes of the port at (x, y) in order: from a picture when the context
// allows, else one by one.
void fill_port(t_jgraphics *g, double x, double y, bool outlet, const PortShape *shapes, int count)
{
    if (port_pictures().draw(g, x, y, outlet, shapes, count)) return;
    for (int k = 0; k < count; ++k)
        fill_shape(g, shapes[k].colour, x + shapes[k].dx, y + shapes[k].dy, shapes[k].size, shapes[k].full,
                   outlet);
}

// The ports of a box, drawn together when they can be, else one by one in order.
class PortList {
public:
    void add(double x, double y, bool outlet, std::initializer_list<PortShape> shapes)
    {
        PortPictures::Port p{x, y, outlet, 0, {}};
        for (const PortShape &sh : shapes)
            if (p.count < 2) p.shapes[p.count++] = sh;
        if (count_ == kInline) more_.assign(inline_, inline_ + kInline);
        if (count_ >= kInline)
            more_.push_back(p);
        else
            inline_[count_] = p;
        ++count_;
    }
    void fill(t_jgraphics *g) const
    {
        const PortPictures::Port *ports = count_ > kInline ? more_.data() : inline_;
        if (port_pictures().drawAll(g, ports, count_)) return;
        for (int k = 0; k < count_; ++k)
            fill_port(g, ports[k].x, ports[k].y, ports[k].outlet, ports[k].shapes, ports[k].count);
    }

private:
    // Most boxes have a few ports: those need no allocation.
    static constexpr int kInline = 16;
    PortPictures::Port inline_[kInline];
    std::vector<PortPictures::Port> more_;
    int count_ = 0;
};

}  // namespace

// The context of one paint: box coordinates, published on the view.
class BoxPaintContext {
public:
    BoxPaintContext(BoxComponent &c, juce::Graphics &g, const juce::AffineTransform &transform)
        : c_(c), g_(g), view_(c.getCanvas().getView())
    {
        jbox *b = B(c.getBox());
        rect_ =
            b->presentation && c.getCanvas().getPresentation() ? jbox_presentation_rect(b) : b->patching_rect;
        if (!std::isfinite(rect_.width) || !std::isfinite(rect_.height)) rect_ = {0, 0, 0, 0};
        m_ = c.getMarginForScreen();
        context_ = jgraphics_create_internal(g,
                                             transform.followedBy(juce::AffineTransform::translation(
                                                 static_cast<float>(m_), static_cast<float>(m_))),
                                             rect_.width + 14, rect_.height + 14);
        patcherview_set_jgraphics(view_, context_);
    }
    ~BoxPaintContext()
    {
        patcherview_set_jgraphics(view_, nullptr);
        if (context_) jgraphics_destroy(context_);
    }
    BoxPaintContext(const BoxPaintContext &) = delete;
    BoxPaintContext &operator=(const BoxPaintContext &) = delete;

    // Runs one of the box's own paint methods, clipped to the box.
    void run(symbol *message)
    {
        object *box = c_.getBox();
        if (!context_ || !zgetfn(box, message)) return;
        // The context's save holds the toolkit's state too, the clip with it: one save
        // of the toolkit's state for each box, not two.
        jgraphics_save(context_);
        g_.reduceClipRegion(m_, m_, c_.getWidth() - 2 * m_ + 1, c_.getHeight() - 2 * m_ + 1);
        jgraphics_new_path(context_);
        object_method(box, message, view_);
        jgraphics_new_path(context_);
        jgraphics_restore(context_);
    }

    t_jgraphics *context() const { return context_; }
    object *view() const { return view_; }
    double w() const { return rect_.width; }
    double h() const { return rect_.height; }

private:
    BoxComponent &c_;
    juce::Graphics &g_;
    object *view_;
    rect rect_{0, 0, 0, 0};
    int m_ = 0;
    t_jgraphics *context_ = nullptr;
};

void BoxComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    paintBackgroundAndBox(g, transform);
    if (textfield_ && !textfield_->isEditing()) textfield_->paintText(g);
}

void BoxComponent::paintBackgroundAndBox(juce::Graphics &g, const juce::AffineTransform &transform)
{
    BoxPaintContext p(*this, g, transform);
    t_jgraphics *ctx = p.context();
    if (!ctx) return;
    jbox *b = B(box_);
    jboxdrawparams params{};
    jbox_getdrawparams(b, p.view(), &params);
    if (b->drawbackground && params.d_boxfillcolor.alpha > 0) {
        static symbol *const bg = S("#bglayer");
        if (!same(params.d_boxfillcolor, lastFill_) || params.d_cornersize != lastBgCorner_ ||
            params.d_borderthickness != lastBgThickness_) {
            invalidateLayer(bg);
            lastFill_ = params.d_boxfillcolor;
            lastBgCorner_ = params.d_cornersize;
            lastBgThickness_ = params.d_borderthickness;
        }
        if (t_jgraphics *layer = jbox_start_layer(box_, p.view(), bg, p.w() + 14, p.h() + 14)) {
            const double t = params.d_borderthickness;
            jgraphics_translate(layer, 7, 7);
            rounded(layer, t / 2, t / 2, p.w() - t, p.h() - t, params.d_cornersize);
            jgraphics_set_source_jrgba(layer, &params.d_boxfillcolor);
            jgraphics_fill(layer);
            jbox_end_layer(box_, p.view(), bg);
        }
        jbox_paint_layer(box_, p.view(), bg, -7, -7);
    }
    p.run(syms().paint);
}

void BoxComponent::paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform)
{
    BoxPaintContext p(*this, g, transform);
    t_jgraphics *ctx = p.context();
    if (!ctx) return;
    jbox *b = B(box_);
    object *view = p.view();
    const bool locked = canvas_.getLocked();
    jboxdrawparams params{};
    jbox_getdrawparams(b, view, &params);
    // The corner size only rounds the selection outline and the drag highlight: most
    // paints draw neither, and need not look it up among the box's attributes.
    const auto corner = [this] {
        return object_attr_get(box_, syms().cornersize) ? object_attr_getfloat(box_, syms().cornersize) : 0;
    };
    const double w = p.w(), h = p.h();
    if (b->paintoverchildren) p.run(syms().paintoverchildren);

    // The selection outline.
    const bool autolock = canvas_.getAutoLockUnselected(this);
    const bool ownselection = zgetfn(box_, syms().selection_aware) &&
                              object_method(box_, syms().selection_aware) &&
                              !(zgetfn(view, syms().formatpalette_istarget) &&
                                object_method(view, syms().formatpalette_istarget, box_));
    const bool selected = selected_in_canvas(*this);
    if (!ownselection && (selected || (autolock && (editHover_ || inspectorButton_)))) {
        jrgba colour = named(syms().patcher_box_selection, {0.2, 0.4, 0.9, 1});
        const bool faint = autolock && editHover_;
        colour.alpha = faint ? 0.4 : 0.8;
        const double d = faint ? 4 : 2;
        jgraphics_set_source_jrgba(ctx, &colour);
        jgraphics_set_line_width(ctx, d);
        const double c = corner();
        rounded(ctx, -d / 2, -d / 2, w + d, h + d, c != 0 ? c + 3 : 0);
        jgraphics_stroke(ctx);
    }

    // The frame, through its layer when there is a border: drawn again when the border
    // or the ports' cords changed since.
    static symbol *const frame = S("#framelayer");
    const bool layered = params.d_borderthickness > 0 && params.d_bordercolor.alpha > 0;
    bool portschanged = false;
    if (layered) {
        const long ins = jbox_numinlets(b), outs = jbox_numoutlets(b);
        const size_t n = static_cast<size_t>(std::max(0L, ins) + std::max(0L, outs));
        portschanged = lastConnected_.size() != n;
        lastConnected_.resize(n);
        for (size_t k = 0; k < n; ++k) {
            const bool outlet = static_cast<long>(k) >= ins;
            const char on = jbox_io_isconnected(b, outlet ? static_cast<long>(k) - ins : static_cast<long>(k),
                                                outlet ? 1 : 0)
                                ? 1
                                : 0;
            if (lastConnected_[k] != on) portschanged = true;
            lastConnected_[k] = on;
        }
    }
    // The frame layer is drawn again just below: this paint shows the change, so no
    // repaint is asked for (a box asking for one from its first paint would make the
    // whole canvas paint twice).
    if (!same(params.d_bordercolor, lastBorder_) || params.d_borderthickness != lastThickness_ ||
        params.d_cornersize != lastFrameCorner_ || portschanged) {
        invalidateLayer(frame);
        lastBorder_ = params.d_bordercolor;
        lastThickness_ = params.d_borderthickness;
        lastFrameCorner_ = params.d_cornersize;
    }
    if (layered) {
        if (t_jgraphics *layer = jbox_start_layer(box_, view, frame, w + 14, h + 14)) {
            jgraphics_translate(layer, 7, 7);
            paintFrame(layer, &params);
            jbox_end_layer(box_, view, frame);
        }
        jbox_paint_layer(box_, view, frame, -7, -7);
    } else {
        paintFrame(ctx, &params);
    }

    if (b->draghilite) {
        jrgba blue{0, 0, 205.0 / 255, 0.25};
        jgraphics_set_source_jrgba(ctx, &blue);
        jgraphics_set_line_width(ctx, 6);
        rounded(ctx, 3, 3, w - 6, h - 6, corner());
        jgraphics_stroke(ctx);
    }
    if (!locked) {
        const char *annotation = jbox_get_annotation(box_);
        if (annotation && *annotation) {
            jrgba gold{238.0 / 255, 232.0 / 255, 170.0 / 255, 0.7};
            jgraphics_set_source_jrgba(ctx, &gold);
            jgraphics_rectangle(ctx, w - 9, 3, 6, 6);
            jgraphics_fill(ctx);
        }
    }
}

void BoxComponent::paintFrame(t_jgraphics *g, jboxdrawparams *params)
{
    jbox *b = B(box_);
    const bool locked = canvas_.getLocked(), presentation = canvas_.getPresentation();
    const bool autolock = canvas_.getAutoLockUnselected(this);
    const bool selected = selected_in_canvas(*this);
    const bool full = hover_ && !autolock;
    const bool anyhilite = hilitedInlet_ >= 0 || hilitedOutlet_ >= 0;
    bool unconnected = b->drawiolocked || !locked;
    if (autolock && !selected && !editHover_ && !inspectorButton_ && !anyhilite) unconnected = false;
    double bw = 0, bh = 0;
    {
        const rect &r = b->presentation && presentation ? jbox_presentation_rect(b) : b->patching_rect;
        bw = r.width;
        bh = r.height;
    }
    const double t = params->d_borderthickness;
    if (t > 0 && params->d_bordercolor.alpha > 0) {
        jgraphics_set_source_jrgba(g, &params->d_bordercolor);
        jgraphics_set_line_width(g, std::fabs(t));
        rounded(g, t / 2, t / 2, bw - t, bh - t, params->d_cornersize);
        jgraphics_stroke(g);
    }
    if (!presentation && (unconnected || anyhilite)) {
        const jrgba loose = named(syms().patcher_io_unconnected, {0.5, 0.5, 0.5, 1});
        // Loose ports take the contrast of the box's colour only when drawn plain.
        const bool plain = !(full || anyhilite || b->drawiolocked);
        jrgba contrast{};
        if (plain && unconnected) {
            jrgba rect_colour{};
            object_attr_getcolor(box_, syms().bgcolor, &rect_colour);
            contrast = jgraphics_jrgba_contrasting(&rect_colour, 0.21);
        }
        const jrgba ring = named(syms().toolbar_background_active, {1, 1, 1, 1});
        jrgba hot_hi{1, 1, 1, 1}, cool_hi{1, 1, 1, 1}, out_hi{1, 1, 1, 1};
        const jrgba hot = named(syms().patcher_hot_inlet, {0.4, 0.6, 0.8, 1}, &hot_hi);
        const jrgba cool = named(syms().patcher_cool_inlet, {0.4, 0.6, 0.8, 1}, &cool_hi);
        const jrgba out = named(syms().patcher_outlet, {0.4, 0.6, 0.8, 1}, &out_hi);
        const double zoom = getZoomController().getZoomFactor();
        PortList ports;
        for (int outlet = 0; outlet < 2; ++outlet) {
            const long count = outlet ? jbox_numoutlets(b) : jbox_numinlets(b);
            for (long i = 0; i < count; ++i) {
                rect place{0, 0, 0, 0};
                if (jbox_ioplacement(b, canvas_.getView(), i, &place, nullptr, outlet) != 0) continue;
                const double x = place.x, y = place.y;
                bool cold = false;
                if (!outlet) {
                    object *inner = jbox_get_object(box_);
                    char flag = 0;
                    if (inner && zgetfn(inner, syms().inletinfo))
                        object_method(inner, syms().inletinfo, box_, i, &flag);
                    cold = flag != 0;
                }
                const jrgba colour = outlet ? out : (cold ? cool : hot);
                const jrgba hi = outlet ? out_hi : (cold ? cool_hi : hot_hi);
                const bool shape_full = full || anyhilite;
                if ((outlet ? hilitedOutlet_ : hilitedInlet_) == i) {
                    if (zoom <= 1.5)
                        ports.add(x, y, outlet, {{-2, -1.5, 11, true, hi}, {0, 0.5, 7, true, ring}});
                    else
                        ports.add(x, y, outlet, {{0, 0.5, 7, true, hi}, {1, 1.5, 5, true, ring}});
                } else if (jbox_io_isconnected(b, i, outlet)) {
                    ports.add(x, y, outlet, {{0, 0.5, 7, shape_full, colour}, {1, 1.5, 5, shape_full, ring}});
                } else if (unconnected) {
                    ports.add(x, y, outlet, {{0, 0.5, 7, shape_full, plain ? contrast : loose}});
                }
            }
        }
        ports.fill(g);
    }
    if (!presentation && !locked && !selected && b->presentation) {
        const jrgba frame = named(syms().presentation_frame, {0.9, 0.7, 0.3, 1});
        jgraphics_set_source_jrgba(g, &frame);
        jgraphics_set_line_width(g, 5);
        rounded(g, 0, 0, bw, bh, params->d_cornersize);
        jgraphics_stroke(g);
    }
}
