// The snapping of boxes after each step of a move or resize, the alignment guides
// that show where a snap happened, the box snap margin preference, and the snapping
// of one canvas point for a drop. The patcher document answers every geometric
// question (edges within a tolerance, straight cords, the grid); this decides which
// questions to ask and what the answers change.
#include "patcher/view/canvas_snap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "graphics/jgraphics/jcolor_juce.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/jbox_text.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

// ---- guides ---------------------------------------------------------------------------

AlignmentGuideComponent::AlignmentGuideComponent(PatcherComponent *canvas, juce::Point<double> from,
                                                 juce::Point<double> to)
    : ZoomableComponent(canvas->getZoomController()), x1_(from.x), y1_(from.y), x2_(to.x), y2_(to.y)
{
    // Mouse events pass through, so a guide that appears under the pointer can't catch them.
    setInterceptsMouseClicks(false, false);
    canvas->getToolsLayer()->addAndMakeVisible(this);
    updateComponentBounds();
}

juce::Colour AlignmentGuideComponent::colour()
{
    return jcolor_juce("alignmentguide", juce::Colour(0xff2775c9));
}

void AlignmentGuideComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    g.fillAll(colour());
}

void AlignmentGuideComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    x = std::min(x1_, x2_);
    y = std::min(y1_, y2_);
    width = std::fabs(x2_ - x1_);
    height = std::fabs(y2_ - y1_);
    // A guide is a straight line, so one side comes out as 0 and would leave nothing to paint.
    // From (50, 80) to (50, 20) the bounds are x 50, y 20, width 1, height 60.
    if (!(width > 0)) width = 1;
    if (!(height > 0)) height = 1;
}

// ---- the margin preference ----------------------------------------------------------

namespace {

ruv_err get_margin(object *, object *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setlong(*av, PatcherComponent::s_boxsnapmargin);
    *ac = 1;
    return RUV_ERR_NONE;
}

ruv_err set_margin(object *, object *, long ac, atom *av)
{
    // A missing argument counts as 0. The clamp comes before the narrowing to int, so -5 is stored
    // as 0 and a value beyond the int range as the largest int, not as a wrapped one.
    const atom_long v = ac > 0 && av ? atom_getlong(av) : 0;
    PatcherComponent::s_boxsnapmargin =
        static_cast<int>(std::clamp<atom_long>(v, 0, std::numeric_limits<int>::max()));
    return RUV_ERR_NONE;
}

}  // namespace

void define_box_snap_margin()
{
    static bool defined = false;
    if (defined) return;
    defined = true;
    preferences_define("patcher_boxsnapmargin", "long", "Box Snap Margin", nullptr, "Patching", 0,
                       reinterpret_cast<method>(get_margin), reinterpret_cast<method>(set_margin), 0);
}

// ---- snapping boxes -----------------------------------------------------------------

namespace {

symbol *rect_name(bool presentation)
{
    static symbol *const patching = gensym("patching_rect");
    static symbol *const shown = gensym("presentation_rect");
    return presentation ? shown : patching;
}

rect box_rect(object *box, symbol *which)
{
    rect r{0, 0, 0, 0};
    if (box) jbox_get_rect_for_sym(box, which, &r);
    return r;
}

// One question to the patcher: the box of the candidates whose edge of that kind lies
// within the tolerance of (x, y); the point takes the edge.
struct EdgeMatch {
    object *box = nullptr;
    double at = 0;
};

// The point comes in by value, so the caller's coordinates stay put and the snapped one is
// returned in at. Kinds 1, 3 and 6 answer in x, the others used here (2, 4 and 5) in y. Without a
// match box is null and at must not be used.
EdgeMatch match_edge(jpatcher *p, object *view, double x, double y, long count, atom *boxes, double tolerance,
                     long kind)
{
    EdgeMatch m;
    m.box = jpatcher_snappointtoobject(p, view, &x, &y, count, boxes, tolerance, 0, nullptr, kind);
    const bool horizontal = kind == 1 || kind == 3 || kind == 6;
    m.at = horizontal ? x : y;
    return m;
}

}  // namespace

void SizingPatcherComponentListener::getNearBoxes(jpatcher *patcher, bool presentation, object *box,
                                                  long *count, atom **boxes)
{
    *count = 0;
    *boxes = nullptr;
    if (!patcher || !box) return;
    symbol *which = rect_name(presentation);
    rect r = box_rect(box, which);
    // The search area reaches 10 units past the box on each side: a box at (100, 100) sized 50 by
    // 20 is looked up as (90, 90) sized 70 by 40.
    r.x -= 10;
    r.y -= 10;
    r.width += 20;
    r.height += 20;
    if (jpatcher_getboxes(patcher, count, boxes) != RUV_ERR_NONE) {
        *count = 0;
        *boxes = nullptr;
        return;
    }
    if (*count > 0) jpatcher_rectintersectsboxrect(patcher, &r, which, count, *boxes);
}

void SizingPatcherComponentListener::snapBoxes(PatcherComponent *canvas, long count, atom *boxes,
                                               object *reference, int flags)
{
    if (count <= 0 || !boxes || !reference || !canvas) return;
    // A step not made with the mouse gets no tolerance, and no box is moved for it further down:
    // only guides can come of it.
    const double tolerance = fromMouse_ ? 3.0 : 0.0;
    const double margin = PatcherComponent::s_boxsnapmargin;
    bool grid = false, objects = false;
    canvas->getEffectiveSnapSettings(grid, objects);
    // Clearing comes before the early return, so that switching snapping off during a drag doesn't
    // leave the last guide standing.
    freeAlignmentGuides(false);
    if (!grid && !objects) return;

    auto *p = reinterpret_cast<jpatcher *>(canvas->getPatcher());
    object *view = canvas->getView();
    const bool presentation = canvas->getPresentation();
    symbol *which = rect_name(presentation);
    const bool moving = flags & SnapWhole;
    const rect start = box_rect(reference, which);
    // The edges with a 0 in their names stay as measured, while L, T, R and B collect the snaps.
    // The differences between them at the end are what is applied to the boxes.
    const double L0 = start.x, T0 = start.y, R0 = start.x + start.width, B0 = start.y + start.height;
    double L = L0, T = T0, R = R0, B = B0;
    const double HC = L0 + start.width / 2, VC = T0 + start.height / 2;

    // Every other box, asked about by edge kind: the moving boxes are left out once
    // here rather than by every question.
    long othercount = 0;
    atom *others = nullptr;
    if (objects && jpatcher_getboxes(p, &othercount, &others) != RUV_ERR_NONE) othercount = 0;
    if (othercount > 0) jpatcher_excludeboxes(p, count, boxes, &othercount, others);
    // Those near the reference box, found when first asked for.
    long nearcount = 0;
    atom *nearboxes = nullptr;
    bool nearfetched = false;
    auto near = [&]() {
        if (!nearfetched) {
            nearfetched = true;
            getNearBoxes(p, presentation, reference, &nearcount, &nearboxes);
            if (nearcount > 0) jpatcher_excludeboxes(p, count, boxes, &nearcount, nearboxes);
        }
        return nearcount;
    };
    auto ask = [&](double x, double y, bool amongNear, long kind) {
        const long n = amongNear ? near() : othercount;
        // No candidates at all: the patcher would take an empty list for all its boxes.
        if (n <= 0) return EdgeMatch{};
        return match_edge(p, view, x, y, n, amongNear ? nearboxes : others, tolerance, kind);
    };

    // Horizontal.
    bool cord = false;
    double cordOwnY = 0, cordOtherX = 0, cordOtherY = 0;
    EdgeMatch xmatch;
    if (objects) {
        if (!presentation) {
            long index = -1, atinlet = 0;
            double ownx = 0, owny = 0, otherx = 0, othery = 0;
            // A straight cord wins over any box edge for the horizontal snap, and is looked for
            // only outside presentation mode. A negative index means none was found.
            jpatcher_snapobjecttoconnection(p, reference, count, boxes, (flags & SnapRight) ? 3 : 1,
                                            moving ? 1 : 0, tolerance, &index, &ownx, &owny, &atinlet,
                                            &otherx, &othery);
            if (index >= 0) {
                const double dx = otherx - ownx;
                auto *b = reinterpret_cast<jbox *>(reference);
                // Connection points are taken as evenly spread over the width, with n gaps between
                // them, so point i moves by i/n of a change at the right edge. With three outlets
                // (n = 2), the middle one (i = 1) and dx = 3, R has to grow by 6.
                const double n = static_cast<double>((atinlet ? jbox_numinlets(b) : jbox_numoutlets(b)) - 1);
                const double i = static_cast<double>(index);
                cord = true;
                if (moving)
                    L += dx;
                else if (flags & SnapRight) {
                    if (i != 0) R += dx * n / i;
                } else if (n - i != 0) {
                    // Dragging the left edge moves point i by (n - i)/n of the change. The last
                    // point stays put, and a box with a single point has n - i = 0 as well, so
                    // neither is divided by.
                    L += dx * n / (n - i);
                }
                cordOwnY = owny;
                cordOtherX = otherx;
                cordOtherY = othery;
            }
        }
        if (!cord) {
            // From here the first match wins and later questions are skipped: the box's own edges
            // and centre against other boxes first, then the margin beside a near box.
            if (flags & SnapLeft) {
                xmatch = ask(L, T, false, 1);
                if (xmatch.box) {
                    L = xmatch.at;
                } else {
                    xmatch = ask(HC, VC, false, 6);
                    if (xmatch.box) L += xmatch.at - HC;
                }
            }
            if (!xmatch.box) {
                xmatch = ask(R, B, false, 3);
                if (xmatch.box) {
                    if (moving)
                        L += xmatch.at - R;
                    else
                        R = xmatch.at;
                }
            }
            if (!xmatch.box && near() > 0) {
                xmatch = ask(L, T, true, 3);
                // The left edge is placed the margin to the right of the matched edge: with a
                // margin of 10 and an edge at 200, L becomes 210.
                if (xmatch.box) L = xmatch.at + margin;
            }
            if (!xmatch.box) {
                xmatch = ask(R, B, near() > 0, 1);
                if (xmatch.box) {
                    if (moving) {
                        L += xmatch.at - R - margin;
                        R -= margin;
                    } else {
                        R = xmatch.at - margin;
                    }
                }
            }
        }
    }

    // Vertical.
    EdgeMatch ymatch;
    // The y axis is decided on its own, so a box can take x from one neighbour and y from another,
    // or from the grid.
    if (objects) {
        if (flags & SnapTop) {
            ymatch = ask(L, T, false, 2);
            if (ymatch.box) {
                T = ymatch.at;
            } else {
                ymatch = ask(HC, VC, false, 5);
                if (ymatch.box) T += ymatch.at - VC;
            }
        }
        if (!ymatch.box) {
            ymatch = ask(R, B, false, 4);
            if (ymatch.box) {
                if (moving)
                    T += ymatch.at - B;
                else
                    B = ymatch.at;
            }
        }
        if (!ymatch.box && near() > 0) {
            ymatch = ask(L, T, true, 4);
            if (ymatch.box) T = ymatch.at + margin;
        }
        if (!ymatch.box) {
            ymatch = ask(R, B, near() > 0, 2);
            if (ymatch.box) {
                if (moving) {
                    T += ymatch.at - B - margin;
                    B -= margin;
                } else {
                    B = ymatch.at - margin;
                }
            }
        }
    }

    // The grid takes what no box took.
    if (grid) {
        // A cord match leaves xmatch.box null, hence the separate test; without it the grid would
        // pull the straightened cord off line again.
        if (!xmatch.box && !cord) {
            jpatcher_snappointtogrid(p, &L, nullptr);
            jpatcher_snappointtogrid(p, &R, nullptr);
        }
        if (!ymatch.box) {
            jpatcher_snappointtogrid(p, nullptr, &T);
            jpatcher_snappointtogrid(p, nullptr, &B);
        }
    }

    // Puts back edges the gesture doesn't control, such as a right edge that the grid moved while
    // only the left one is dragged.
    if (!(flags & SnapLeft)) L = L0;
    if (!(flags & SnapTop)) T = T0;
    if (!(flags & SnapRight)) R = R0;
    if (!(flags & SnapBottom)) B = B0;
    double dL = L - L0, dT = T - T0, dR = R - R0, dB = B - B0;
    if (moving) {
        // A move has one shift per axis, though both edges may have been snapped. The right edge's
        // shift counts if it isn't negative and is at least as large as the left's: with dL = -1
        // and dR = 2 dx is 2, with dL = 1 and dR = -2 it is 1. Equal shifts on both sides leave
        // the size alone.
        const double dx = dR >= std::fabs(dL) ? dR : dL;
        const double dy = dB >= std::fabs(dT) ? dB : dT;
        dL = dR = dx;
        dT = dB = dy;
    }

    // Guides, at the reference box's snapped place.
    const double top = T0 + dT, bottom = B0 + dB, left = L0 + dL, right = R0 + dR;
    if (cord) {
        const double ownY = cordOwnY + dT;
        const double d = std::fabs(ownY - cordOtherY);
        const double inset = d >= 14 ? 4 : std::max(0.0, (d - 6) / 2);
        const double from = std::min(ownY, cordOtherY) + inset, to = std::max(ownY, cordOtherY) - inset;
        // Ends too close together leave no line worth drawing.
        if (d > 6 && to > from)
            vertical_ = std::make_unique<AlignmentGuideComponent>(
                canvas, juce::Point<double>(cordOtherX + 4, from), juce::Point<double>(cordOtherX + 4, to));
    } else if (xmatch.box) {
        const rect o = box_rect(xmatch.box, which);
        vertical_ = std::make_unique<AlignmentGuideComponent>(
            canvas, juce::Point<double>(xmatch.at, std::min(top, o.y)),
            juce::Point<double>(xmatch.at, std::max(bottom, o.y + o.height)));
    }
    if (ymatch.box) {
        const rect o = box_rect(ymatch.box, which);
        horizontal_ = std::make_unique<AlignmentGuideComponent>(
            canvas, juce::Point<double>(std::min(left, o.x), ymatch.at),
            juce::Point<double>(std::max(right, o.x + o.width), ymatch.at));
    }

    // The four shifts together have to pass half a unit, so tiny rounding differences don't
    // rewrite the boxes on each step.
    if (fromMouse_ && std::fabs(dL) + std::fabs(dT) + std::fabs(dR) + std::fabs(dB) > 0.5) {
        jpatcher_beginbulkupdate(p);
        for (long k = 0; k < count; ++k) {
            object *box = jpatcher_boxfromatom(p, boxes + k);
            if (!box) continue;
            rect r = box_rect(box, which);
            const double w0 = r.width, h0 = r.height;
            r.x += dL;
            r.y += dT;
            if (!jbox_get_nogrow(box)) {
                // Dragging the left edge out by 5 gives dL = -5 and dR = 0: x goes down by 5 and
                // the width up by 5, so the right edge stays. In a move dw and dh are 0.
                const double dw = dR - dL, dh = dB - dT;
                // A box without a width or height has no proportions to keep.
                const bool proportional =
                    jbox_get_growy(box) && !jbox_get_growboth(box) && w0 != 0 && h0 != 0;
                if (jbox_get_growboth(box) || (jbox_get_growy(box) && !proportional)) {
                    r.width += dw;
                    r.height += dh;
                } else if (proportional) {
                    const double ratio = w0 / h0;
                    // The side with the larger change leads and the other follows from the ratio:
                    // 100 by 50 with dw = 20 and dh = 0 becomes 120 by 60.
                    if (std::fabs(dw) > std::fabs(dh)) {
                        r.width += dw;
                        r.height = r.width / ratio;
                    } else {
                        r.height += dh;
                        r.width = r.height * ratio;
                    }
                } else {
                    r.width += dw;
                }
            }
            BoxComponent *c = canvas->boxComponentFromBox(box);
            if (c && c->getProperties().contains(PatcherComponent::PROP_START_FONTSIZE))
                jbox_setrect_scalefontsize(box, which, &r);
            else
                jbox_set_rect_for_sym(box, which, &r);
        }
        jpatcher_finishbulkupdate(p);
    }
    // Both arrays are allocated only after the early returns at the top, so this one place frees
    // them; a return added in between would leak.
    if (nearboxes) sysmem_freeptr(nearboxes);
    if (others) sysmem_freeptr(others);
}

// ---- one point ------------------------------------------------------------------------

bool snap_canvas_point(PatcherComponent &canvas, double &x, double &y,
                       std::unique_ptr<AlignmentGuideComponent> &vertical,
                       std::unique_ptr<AlignmentGuideComponent> &horizontal)
{
    vertical.reset();
    horizontal.reset();
    bool grid = false, objects = false;
    canvas.getEffectiveSnapSettings(grid, objects);
    auto *p = reinterpret_cast<jpatcher *>(canvas.getPatcher());
    object *view = canvas.getView();
    symbol *which = rect_name(canvas.getPresentation());
    const double x0 = x, y0 = y;
    bool snapped = false;
    if (objects) {
        double ax = x, ay = y;
        if (object *a = jpatcher_snappointtoobject(p, view, &ax, &ay, 0, nullptr, 3, 0, nullptr, 1)) {
            const rect r = box_rect(a, which);
            x = ax;
            vertical = std::make_unique<AlignmentGuideComponent>(
                &canvas, juce::Point<double>(x, std::min(y, r.y)), juce::Point<double>(x, std::max(y, r.y)));
            snapped = true;
        }
        double bx = x, by = y;
        if (object *b = jpatcher_snappointtoobject(p, view, &bx, &by, 0, nullptr, 3, 0, nullptr, 2)) {
            const rect r = box_rect(b, which);
            y = by;
            horizontal = std::make_unique<AlignmentGuideComponent>(
                &canvas, juce::Point<double>(std::min(x, r.x), y), juce::Point<double>(std::max(x, r.x), y));
            snapped = true;
        }
    }
    // The grid is used only if neither axis met a box, unlike snapBoxes, which decides per axis. A
    // point that took x from an edge keeps its y off the grid.
    if (!snapped && grid) jpatcher_snappointtogrid(p, &x, &y);
    // Tells whether the point moved, not whether it snapped: a point already lying on an edge
    // returns false and still gets its guide.
    return x != x0 || y != y0;
}
