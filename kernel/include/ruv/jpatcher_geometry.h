// Geometry questions a patcher answers for the editor: boxes and cords under a
// point, nearest boxes and ports, snapping to the grid, to box edges and to straight
// cords, the span of boxes, keyboard navigation between boxes, sorting, and filters
// that thin a set of boxes in place (keeping order). Main thread only.
//
// Box sets are a count and atoms holding boxes; atoms without an object are skipped.
// Unless said otherwise a result of -1 means a required pointer was null.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

RUV_BEGIN_C

typedef struct _jpatcher jpatcher;
typedef long (*jpatcher_selector_fn)(object *o, void *data);
typedef long (*jpatcher_cmp_fn)(void *a, void *b);

RUV_API long jpatcher_apply_selector(void *ignored, jpatcher_selector_fn test, void *data, long *count,
                                     atom *boxes);
// Operation 0 equal, -1 below the value, 1 at or above it; negate reverses.
RUV_API long jpatcher_queryattr(jpatcher *p, symbol *name, long op, long negate, long valuecount,
                                atom *values, long *count, atom *boxes);
RUV_API long jpatcher_rectintersectsboxrect(jpatcher *p, rect *r, symbol *kind, long *count, atom *boxes);
RUV_API long jpatcher_ptintersectsboxrect(jpatcher *p, pt *point, symbol *kind, long *count, atom *boxes);
RUV_API long jpatcher_boxverticalposition(jpatcher *p, long above, long top, long *count, atom *boxes,
                                          double y);
RUV_API long jpatcher_outletcanconnect(jpatcher *p, object *box, long outlet, long *count, atom *boxes);
RUV_API long jpatcher_inletcanconnect(jpatcher *p, object *box, long inlet, long *count, atom *boxes);
RUV_API long jpatcher_understands(jpatcher *p, symbol *message, long *count, atom *boxes);
RUV_API long jpatcher_excludeboxes(jpatcher *p, long excludedcount, atom *excluded, long *count, atom *boxes);
RUV_API long jpatcher_excludemarkedboxes(jpatcher *p, long *count, atom *boxes);
RUV_API long jpatcher_hasconnectableiobetweenlines(jpatcher *p, object *view, object *box, long io,
                                                   long *count, atom *boxes, double refx, double refy,
                                                   double ax1, double ay1, double ax2, double ay2, double bx1,
                                                   double by1, double bx2, double by2, long inlets);
RUV_API long jpatcher_hasconnectableinletbetweenlines(jpatcher *p, object *view, object *box, long io,
                                                      long *count, atom *boxes, double refx, double refy,
                                                      double ax1, double ay1, double ax2, double ay2,
                                                      double bx1, double by1, double bx2, double by2);
RUV_API long jpatcher_hasconnectableoutletbetweenlines(jpatcher *p, object *view, object *box, long io,
                                                       long *count, atom *boxes, double refx, double refy,
                                                       double ax1, double ay1, double ax2, double ay2,
                                                       double bx1, double by1, double bx2, double by2);

RUV_API long jpatcher_snappointtogrid(jpatcher *p, double *x, double *y);
// Edge kinds: 1 left, 2 top, 3 right, 4 bottom, 5 vertical centre, 6 horizontal centre.
RUV_API object *jpatcher_snappointtoobject(jpatcher *p, object *view, double *x, double *y, long count,
                                           atom *boxes, double threshold, long excludedcount, atom *excluded,
                                           long edge);
RUV_API long jpatcher_snapobjecttoconnection(jpatcher *p, object *box, long count, atom *moving, long side,
                                             long wholebox, double threshold, long *index, double *ownx,
                                             double *owny, long *atinlet, double *otherx, double *othery);

RUV_API long jpatcher_nearestbox(jpatcher *p, object *view, long count, atom *boxes, object **found, double x,
                                 double y);
RUV_API long jpatcher_hittest(jpatcher *p, object *view, long *code, object **box, long *extra, double x,
                              double y);
RUV_API long jpatcher_hittest_line(jpatcher *p, object *view, object **line, long *part, double x, double y);
RUV_API long jpatcher_boxspan(jpatcher *p, object *view, long count, atom *boxes, rect *out);
// Directions 1 up, 2 down, 3 left, 4 right.
RUV_API long jpatcher_findnextbox(jpatcher *p, object *view, object *current, long direction, long count,
                                  atom *boxes, object **found);
RUV_API long jpatcher_nearestconnectableio(jpatcher *p, object *view, object *from, long fromindex,
                                           long wantoutlets, long wantinlets, double x, double y, long count,
                                           atom *boxes, object **found, long *index, long *isinlet);
RUV_API long jpatcher_nearestinlet(jpatcher *p, object *view, long count, atom *boxes, object **found,
                                   long *index, double x, double y);
RUV_API long jpatcher_nearestoutlet(jpatcher *p, object *view, long count, atom *boxes, object **found,
                                    long *index, double x, double y);

RUV_API long jpatcher_sortboxes(jpatcher *p, long count, atom *boxes, jpatcher_cmp_fn cmp);
RUV_API long jpatcher_sortboxes_byxpos_sym(jpatcher *p, symbol *kind, long forward, long count, atom *boxes);
RUV_API long jpatcher_sortboxes_byypos_sym(jpatcher *p, symbol *kind, long forward, long count, atom *boxes);
RUV_API long jpatcher_sortboxes_byzorder(jpatcher *p, long frontfirst, long count, atom *boxes);
RUV_API long jpatcher_sortlines(jpatcher *p, long count, atom *lines);
RUV_API long jpatcher_string_cmpfn(const char *a, const char *b);

RUV_API long jbox_cmpfn_patching_rect_leftright(void *a, void *b);
RUV_API long jbox_cmpfn_patching_rect_rightleft(void *a, void *b);
RUV_API long jbox_cmpfn_presentation_rect_leftright(void *a, void *b);
RUV_API long jbox_cmpfn_presentation_rect_rightleft(void *a, void *b);
RUV_API long jbox_cmpfn_patching_rect_topbottom(void *a, void *b);
RUV_API long jbox_cmpfn_patching_rect_bottomtop(void *a, void *b);
RUV_API long jbox_cmpfn_presentation_rect_topbottom(void *a, void *b);
RUV_API long jbox_cmpfn_presentation_rect_bottomtop(void *a, void *b);

// Copies into *dst, or into a new array (sysmem_freeptr) when *dst is null.
RUV_API long atom_copyargv(long count, atom *src, atom **dst);
RUV_API long jpatcher_atomrealloc(long count, long *current, atom **array);

RUV_END_C
