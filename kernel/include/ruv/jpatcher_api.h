// The public accessor API of patchers, boxes, patch cords, patcher views and text
// fields: thin readers and writers of their attributes by name, the small value
// records they exchange (colours, rectangles, points, sizes) with their conversions
// to atoms and dictionary entries, and the help, reference and search entry points.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

RUV_BEGIN_C

// ---- patchers ----

RUV_API long jpatcher_is_patcher(void *p);
// 1 when the patcher's own list of added (or else excluded) toolbar items holds the item.
RUV_API long jpatcher_toolbaritem_listed(object *p, long added, symbol *item);
// A new untitled top-level patcher, unlocked and shown, its load-time pass run; null
// when it cannot be made.
RUV_API object *jpatcher_newdefault(void);
RUV_API object *jpatcher_get_box(object *p);
RUV_API object *jpatcher_get_box_loadsafe(object *p);
RUV_API char jpatcher_get_noedit(object *p);
RUV_API object *jpatcher_get_collective(object *p);
RUV_API long jpatcher_get_count(object *p);
RUV_API char jpatcher_get_locked(object *p);
RUV_API ruv_err jpatcher_set_locked(object *p, char c);
RUV_API char jpatcher_get_presentation(object *p);
RUV_API ruv_err jpatcher_set_presentation(object *p, char c);
RUV_API object *jpatcher_get_firstobject(object *p);
RUV_API object *jpatcher_get_lastobject(object *p);
RUV_API object *jpatcher_get_firstline(object *p);
RUV_API object *jpatcher_get_firstview(object *p);
RUV_API symbol *jpatcher_get_title(object *p);
RUV_API ruv_err jpatcher_set_title(object *p, symbol *ps);
RUV_API symbol *jpatcher_get_name(object *p);
RUV_API symbol *jpatcher_get_filepath(object *p);
RUV_API symbol *jpatcher_get_filename(object *p);
RUV_API char jpatcher_get_dirty(object *p);
RUV_API ruv_err jpatcher_set_dirty(object *p, char c);
RUV_API char jpatcher_get_bglocked(object *p);
RUV_API ruv_err jpatcher_get_bgcolor(object *p, jrgba *prgba);
RUV_API ruv_err jpatcher_set_bgcolor(object *p, jrgba *prgba);
RUV_API ruv_err jpatcher_get_editing_bgcolor(object *p, jrgba *prgba);
RUV_API object *jpatcher_get_controller(object *p);
RUV_API object *jpatcher_get_toppatcher(object *p);
RUV_API object *jpatcher_get_parentpatcher(object *p);
RUV_API symbol *jpatcher_get_ruvclass(object *p);
RUV_API symbol *jpatcher_get_parentclass(object *p);
RUV_API ruv_err jpatcher_get_rect(object *p, rect *pr);
RUV_API ruv_err jpatcher_set_rect(object *p, rect *pr);
RUV_API ruv_err jpatcher_get_defrect(object *p, rect *pr);
RUV_API ruv_err jpatcher_set_defrect(object *p, rect *pr);
RUV_API symbol *jpatcher_get_default_fontname(object *p);
RUV_API float jpatcher_get_default_fontsize(object *p);
RUV_API long jpatcher_get_default_fontface(object *p);
RUV_API char jpatcher_get_imprint(object *p);
// -1 for a null patcher or when "gridsize" does not hold two values; either
// pointer may be null.
RUV_API ruv_err jpatcher_get_gridsize(object *p, double *gridsizex, double *gridsizey);
RUV_API ruv_err jpatcher_set_gridsize(object *p, double gridsizex, double gridsizey);
RUV_API char jpatcher_get_fileversion(object *p);
RUV_API long jpatcher_get_currentfileversion(void);
RUV_API long jpatcher_is_box_namespace(object *p);
RUV_API long jpatcher_inc_ruvsendcontext(void);

// ---- boxes ----

RUV_API object *jbox_get_object(object *box);
RUV_API ruv_err jbox_get_patching_rect(object *box, rect *pr);
RUV_API ruv_err jbox_set_patching_rect(object *box, rect *pr);
RUV_API ruv_err jbox_get_presentation_rect(object *box, rect *pr);
RUV_API ruv_err jbox_set_presentation_rect(object *box, rect *pr);
RUV_API ruv_err jbox_get_patching_position(object *box, pt *pos);
RUV_API ruv_err jbox_set_patching_position(object *box, pt *pos);
RUV_API ruv_err jbox_get_presentation_position(object *box, pt *pos);
RUV_API ruv_err jbox_set_presentation_position(object *box, pt *pos);
RUV_API ruv_err jbox_get_patching_size(object *box, jsize *size);
RUV_API ruv_err jbox_set_patching_size(object *box, jsize *size);
RUV_API ruv_err jbox_get_presentation_size(object *box, jsize *size);
RUV_API ruv_err jbox_set_presentation_size(object *box, jsize *size);
// Both rectangles (positions, sizes): the presentation one first, then, when that
// succeeded, the patching one; the first failure is answered.
RUV_API ruv_err jbox_set_rect(object *box, rect *pr);
RUV_API ruv_err jbox_set_position(object *box, pt *pos);
RUV_API ruv_err jbox_set_size(object *box, jsize *size);
RUV_API ruv_err jbox_get_rect_for_view(object *box, object *patcherview, rect *pr);
RUV_API ruv_err jbox_set_rect_for_view(object *box, object *patcherview, rect *pr);
RUV_API ruv_err jbox_get_rect_for_sym(object *box, symbol *which, rect *pr);
RUV_API ruv_err jbox_set_rect_for_sym(object *box, symbol *which, rect *pr);
RUV_API symbol *jbox_get_ruvclass(object *box);
RUV_API symbol *jbox_get_id(object *box);
RUV_API symbol *jbox_get_varname(object *box);
RUV_API ruv_err jbox_set_varname(object *box, symbol *ps);
RUV_API symbol *jbox_get_fontname(object *box);
RUV_API ruv_err jbox_set_fontname(object *box, symbol *ps);
RUV_API double jbox_get_fontsize(object *box);
RUV_API ruv_err jbox_set_fontsize(object *box, double d);
RUV_API ruv_err jbox_get_color(object *box, jrgba *prgba);
RUV_API ruv_err jbox_set_color(object *box, jrgba *prgba);
RUV_API object *jbox_get_patcher(object *box);
RUV_API object *jbox_get_nextobject(object *box);
RUV_API object *jbox_get_prevobject(object *box);
RUV_API object *jbox_get_textfield(object *box);
RUV_API char jbox_get_hidden(object *box);
RUV_API ruv_err jbox_set_hidden(object *box, char c);
RUV_API char jbox_get_background(object *box);
RUV_API ruv_err jbox_set_background(object *box, char c);
RUV_API char jbox_get_ignoreclick(object *box);
RUV_API ruv_err jbox_set_ignoreclick(object *box, char c);
RUV_API char jbox_get_presentation(object *box);
RUV_API char jbox_get_outline(object *box);
RUV_API char jbox_get_canhilite(object *box);
RUV_API char jbox_get_drawfirstin(object *box);
RUV_API char jbox_get_growy(object *box);
RUV_API char jbox_get_growboth(object *box);
RUV_API char jbox_get_nogrow(object *box);
RUV_API char jbox_get_drawinlast(object *box);
RUV_API char jbox_get_mousedragdelta(object *box);
RUV_API ruv_err jbox_set_mousedragdelta(object *box, char c);
// The hint and the annotation: the empty text when there is none; set keeps a copy.
RUV_API const char *jbox_get_hintstring(object *box);
RUV_API void jbox_set_hintstring(object *box, const char *s);
RUV_API const char *jbox_get_annotation(object *box);
RUV_API void jbox_set_annotation(object *box, const char *s);
RUV_API long jbox_get_understanding(object *box, symbol *msg);
RUV_API void jbox_set_prototypename(object *box, symbol *name);

// ---- patch cords ----

RUV_API object *jpatchline_get_box1(object *l);
RUV_API object *jpatchline_get_box2(object *l);
RUV_API long jpatchline_get_outletnum(object *l);
RUV_API long jpatchline_get_inletnum(object *l);
RUV_API object *jpatchline_get_nextline(object *l);
RUV_API char jpatchline_get_hidden(object *l);
RUV_API ruv_err jpatchline_set_hidden(object *l, char c);
RUV_API char jpatchline_get_pending(object *l);
RUV_API long jpatchline_get_nummidpoints(object *l);

RUV_API ruv_err jpatchline_get_startpoint(object *l, double *x, double *y);
RUV_API ruv_err jpatchline_get_endpoint(object *l, double *x, double *y);
RUV_API char jpatchline_get_straightstart(object *l);
RUV_API ruv_err jpatchline_set_straightstart(object *l, char c);
RUV_API char jpatchline_get_straightend(object *l);
RUV_API ruv_err jpatchline_set_straightend(object *l, char c);
RUV_API double jpatchline_get_straightthresh(object *l);
RUV_API ruv_err jpatchline_set_straightthresh(object *l, double d);
RUV_API ruv_err jpatchline_get_color(object *l, jrgba *prgba);
RUV_API ruv_err jpatchline_set_color(object *l, jrgba *prgba);
RUV_API object *jpatchline_get_wiretap(object *l);

// ---- patcher views, text fields, message monitors ----

RUV_API char patcherview_get_visible(object *pv);
RUV_API ruv_err patcherview_set_visible(object *pv, char c);
RUV_API char patcherview_get_locked(object *pv);
RUV_API ruv_err patcherview_set_locked(object *pv, char c);
RUV_API char patcherview_get_presentation(object *pv);
// Selection of a view's canvas; atoms naming nothing of the view's patcher are skipped.
RUV_API long patcherview_isboxselected(object *pv, object *box);
RUV_API void patcherview_addboxestoselection(object *pv, long count, atom *boxes);
RUV_API void patcherview_addlinestoselection(object *pv, long count, atom *lines);
RUV_API ruv_err patcherview_set_presentation(object *pv, char c);
RUV_API ruv_err patcherview_get_rect(object *pv, rect *pr);
RUV_API ruv_err patcherview_set_rect(object *pv, rect *pr);
RUV_API double patcherview_get_zoomfactor(object *pv);
RUV_API ruv_err patcherview_set_zoomfactor(object *pv, double d);
RUV_API object *patcherview_get_nextview(object *pv);
RUV_API object *patcherview_get_patcher(object *pv);
// A point of the view's canvas in whole screen coordinates, and a screen point on the
// canvas, through the view's own conversions; the outputs stay as they were when the
// view has none.
RUV_API void patcherview_canvas_to_screen(object *pv, double cx, double cy, long *sx, long *sy);
RUV_API void patcherview_screen_to_canvas(object *pv, long sx, long sy, double *cx, double *cy);
RUV_API object *patcherview_get_topview(object *pv);
// The view's drawing context while a box or cord paints in it, else null.
RUV_API struct _jgraphics *patcherview_get_jgraphics(object *pv);
RUV_API object *textfield_get_owner(object *tf);
RUV_API ruv_err textfield_get_textcolor(object *tf, jrgba *prgba);
RUV_API ruv_err textfield_set_textcolor(object *tf, jrgba *prgba);
RUV_API ruv_err textfield_get_bgcolor(object *tf, jrgba *prgba);
RUV_API ruv_err textfield_set_bgcolor(object *tf, jrgba *prgba);
RUV_API symbol *textfield_get_emptytext(object *tf);
RUV_API ruv_err textfield_set_emptytext(object *tf, symbol *txt);
RUV_API char textfield_get_editonclick(object *tf);
RUV_API ruv_err textfield_set_editonclick(object *tf, char c);
RUV_API char textfield_get_selectallonedit(object *tf);
RUV_API ruv_err textfield_set_selectallonedit(object *tf, char c);
RUV_API char textfield_get_noactivate(object *tf);
RUV_API ruv_err textfield_set_noactivate(object *tf, char c);
RUV_API char textfield_get_readonly(object *tf);
RUV_API ruv_err textfield_set_readonly(object *tf, char c);
RUV_API char textfield_get_wordwrap(object *tf);
RUV_API ruv_err textfield_set_wordwrap(object *tf, char c);
RUV_API char textfield_get_useellipsis(object *tf);
RUV_API ruv_err textfield_set_useellipsis(object *tf, char c);
RUV_API char textfield_get_autoscroll(object *tf);
RUV_API ruv_err textfield_set_autoscroll(object *tf, char c);
RUV_API char textfield_get_wantsreturn(object *tf);
RUV_API ruv_err textfield_set_wantsreturn(object *tf, char c);
RUV_API char textfield_get_wantstab(object *tf);
RUV_API ruv_err textfield_set_wantstab(object *tf, char c);
RUV_API char textfield_get_underline(object *tf);
RUV_API ruv_err textfield_set_underline(object *tf, char c);
RUV_API char textfield_get_justification(object *tf);
RUV_API ruv_err textfield_set_justification(object *tf, char c);
RUV_API char textfield_get_autofixwidth(object *tf);
RUV_API ruv_err textfield_set_autofixwidth(object *tf, char c);
// The margins of the text inside the box (the attribute "textmargins").
RUV_API ruv_err textfield_set_textmargins(object *tf, double left, double top, double right, double bottom);
RUV_API ruv_err textfield_get_textmargins(object *tf, double *left, double *top, double *right, double *bottom);
RUV_API long wiretap_get_id(object *w);
RUV_API long wiretap_get_flags(object *w);
RUV_API ruv_err wiretap_set_flags(object *w, long n);
// Reports that tracking hints is no longer supported.
RUV_API void jbox_get_hinttrack(object *box);
RUV_API void jbox_set_hinttrack(object *box);
// The box's "dragtarget" answer with the flag, else its object.
RUV_API object *jbox_get_dragtarget(object *box, char locked);
// The box's autocompletion object, or none.
RUV_API object *jbox_get_autocompletion(object *box);

// ---- colours, rectangles and points ----

// -1 unless the attribute holds four values (two for points and sizes), or for a
// missing argument.
RUV_API ruv_err object_attr_getcolor(void *b, symbol *attrname, jrgba *prgba);
RUV_API ruv_err object_attr_setcolor(void *b, symbol *attrname, jrgba *prgba);
RUV_API ruv_err object_attr_get_rect(object *o, symbol *name, rect *pr);
RUV_API ruv_err object_attr_set_rect(object *o, symbol *name, rect *pr);
RUV_API ruv_err object_attr_set_xywh(object *o, symbol *attr, double x, double y, double w, double h);
RUV_API ruv_err object_attr_getpt(object *o, symbol *name, pt *ppt);
RUV_API ruv_err object_attr_setpt(object *o, symbol *name, pt *ppt);
RUV_API ruv_err object_attr_getsize(object *o, symbol *name, jsize *psize);
RUV_API ruv_err object_attr_setsize(object *o, symbol *name, jsize *psize);
RUV_API ruv_err jrgba_attr_set(jrgba *prgba, long argc, atom *argv);
RUV_API void jrgbatoatoms(const jrgba *c, atom *argv);
// Missing components read as 0 for red, green and blue and 1 for alpha.
RUV_API void atomstojrgba(long argc, atom *argv, jrgba *c);
RUV_API ruv_err dictionary_appendjrgba(dictionary *d, symbol *key, const jrgba *c);
RUV_API ruv_err dictionary_getdefjrgba(dictionary *d, symbol *key, jrgba *c, const jrgba *def);
RUV_API ruv_err dictionary_appendtrect(dictionary *d, symbol *key, const rect *r);
RUV_API ruv_err dictionary_gettrect(dictionary *d, symbol *key, rect *r);
RUV_API ruv_err dictionary_appendtpt(dictionary *d, symbol *key, const pt *p);
RUV_API ruv_err dictionary_gettpt(dictionary *d, symbol *key, pt *p);

// ---- the document being read ----

// The "appversion" "major" of the document (the running major version without
// one); "modernui" (1 when no document is read, 0 when it has no "appversion").
RUV_API long jpatcher_dictionary_version(void);
RUV_API long jpatcher_dictionary_modernui(void);
// A new dictionary {"major": 5, "minor": 0, "revision": 0, "architecture": "x86"};
// the caller frees it.
RUV_API dictionary *jpatcher_fallback_version(void);

// ---- help, reference and search ----

RUV_API void classname_openhelp(const char *classname);
RUV_API void classname_openrefpage(const char *classname);
RUV_API void object_openhelp(object *x);
RUV_API long openhelp(void);
RUV_API long openrefpage(void);
RUV_API void openrefbar(void);
RUV_API void object_openquery(void);

RUV_END_C
