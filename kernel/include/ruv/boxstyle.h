// Styles and fills: named sets of attribute values shared by boxes and patchers, the
// global default style at the end of every resolution chain, the tables styles are
// found in, the per-object inheritance record, style-governed attributes of classes,
// fill descriptions and fill attributes, painting with fills, the default style
// values and the patcher's style colours. Everything that changes styles runs on the
// main thread.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics.h"

RUV_BEGIN_C

typedef struct _style t_style;
typedef struct _jpopupmenu t_jpopupmenu;

// The in-memory record of a fill.
typedef struct _fillspec {
    char gradient;
    char haspoints;
    pt pt1;
    pt pt2;
    double angle;
    double proportion;
    jrgba color1;
    jrgba color2;
    jrgba color;
    double autogradient;
} t_fillspec;

// ---- set-up ----

RUV_API void style_initclass(void);
RUV_API void inheritab_initclass(void);

// ---- style objects ----

RUV_API t_style *style_new(symbol *name);
RUV_API void style_free(t_style *s);
RUV_API ruv_err style_setvalueof(t_style *s, symbol *attr, symbol *classname, long argc, atom *argv);
// 0 with the atoms, -1 when the style has no value.
RUV_API long style_getvalueof(t_style *s, symbol *key, symbol *name, symbol *classname, long *argc,
                              atom **argv, object *obj);
RUV_API long style_getparent(t_style *s, object *obj, object **parent);
RUV_API object *style_attrlookup(t_style *s, symbol *attr);
RUV_API t_style *style_getglobal(void);
RUV_API symbol *style_getname(t_style *s);
RUV_API symbol *style_getparentname(t_style *s);

// ---- tables ----

RUV_API t_style *style_lookup(object *obj, symbol *name);
RUV_API object *style_context(object *obj);
RUV_API symbol *style_hash(object *obj, symbol *name);
// The name behind a key style_hash made, and its context when asked; any other key
// is its own name and leaves *ctx as it is.
RUV_API symbol *style_unhash(symbol *key, object **ctx);
RUV_API hashtab *style_gethashtab(object *obj, long create);
// The library, factory and factory "greenroom" tables.
RUV_API hashtab *style_librarytable(void);
RUV_API hashtab *style_factorytable(void);
RUV_API hashtab *style_greenroomtable(void);

// ---- inheritance ----

RUV_API void object_style_init(object *obj);
RUV_API long object_hasstyle(object *obj);
RUV_API long inheritab_getflags(object *obj, symbol *attr);
RUV_API void inheritab_setflag(object *obj, symbol *attr, long mask, long set, long notify);
RUV_API long object_attr_getinherited(object *obj, symbol *attr);
RUV_API void object_attr_setinherited(object *obj, symbol *attr, long inherited, long notify);
RUV_API ruv_err inheritab_getfilldictionary(object *obj, symbol *attr, dictionary **dict);
RUV_API ruv_err inheritab_setfilldictionary(object *obj, symbol *attr, dictionary *dict, long copy);

// ---- parent answers of boxes and patchers ----

RUV_API long object_style_getparent(object *obj, object *asker, object **parent);
RUV_API long jpatcher_style_getparent(object *patcher, object *asker, object **parent);
RUV_API object *object_style_attrlookup(object *obj, symbol *attr);
RUV_API object *jpatcher_style_attrlookup(object *patcher, symbol *attr);

// ---- accessors of style-governed attributes ----

RUV_API ruv_err object_style_getter(void *obj, void *attr, long *argc, atom **argv);
RUV_API ruv_err object_style_setter(void *obj, void *attr, long argc, atom *argv);
RUV_API ruv_err object_attr_invoke_setter(object *obj, object *attr, long argc, atom *argv, long use_default);
RUV_API long object_style_fill_getvalueof(object *obj, symbol *attr, long *argc, atom **argv);
RUV_API void object_style_fill_setvalueof(object *obj, symbol *attr, long argc, atom *argv);

// ---- style-governed attributes of classes ----

RUV_API long class_attr_setstyle(ruvclass *c, const char *name);
RUV_API long class_addstyleattr(ruvclass *c);
RUV_API void style_override_custom_accessor(ruvclass *c, symbol *name, symbol *which);
RUV_API long class_attr_stylemap(ruvclass *c, const char *attrname, const char *stylename);
RUV_API symbol *object_attr_stylemapname(object *obj, symbol *attrname);
RUV_API symbol *object_attr_attrname_forstylemap(object *obj, symbol *stylename);
RUV_API long class_attr_style_alias(ruvclass *c, const char *target, const char *aliasname, long legacy);
RUV_API long attribute_isstyleattr(object *attr);
RUV_API long object_attr_isstyleattr(object *obj, symbol *name);
// The caller frees *names with sysmem_freeptr.
RUV_API void object_attr_getstylenames(object *obj, long *count, symbol ***names);
RUV_API void object_attr_style_process(object *obj, dictionary *dict);
RUV_API ruv_err object_style_attr_getnamedstyle(object *obj, object *attr, long *argc, atom **argv);
RUV_API ruv_err object_style_attr_setnamedstyle(object *obj, object *attr, long argc, atom *argv);
RUV_API ruv_err object_style_attr_getparentstyle(object *obj, object *attr, long *argc, atom **argv);
RUV_API void object_updateinherited_forstyle(object *obj);
RUV_API void style_dumpcolors(object *obj, symbol *filename);
RUV_API void box_dumpstyle(object *obj);

// ---- fill descriptions and fill attributes ----

RUV_API void fillspec_fromdictionary(dictionary *d, t_fillspec *fs);
RUV_API void fillspec_setdictionary(const t_fillspec *fs, dictionary *d);
RUV_API void fillspec_getfillcolor_atposition(const t_fillspec *fs, double position, jrgba *rgba);
RUV_API ruv_err object_attr_getfillcolor_atposition(object *obj, const char *attrname, jrgba *rgba,
                                                    double position);
RUV_API long object_attr_getfillspec(object *obj, symbol *attr, t_fillspec *fs);
RUV_API long object_attr_getfill(object *obj, symbol *attr);
RUV_API long class_attr_setfill(ruvclass *c, const char *name, long flags);
RUV_API void object_style_setfillattribute(object *obj, symbol *attr, symbol *entry, long argc, atom *argv);
RUV_API ruv_err object_attr_getfilldictionary(object *obj, object *attr, long *argc, atom **argv);
RUV_API ruv_err object_attr_setfilldictionary(object *obj, object *attr, long argc, atom *argv);
RUV_API ruv_err fill_dictattr_getter(object *obj, object *attr, long *argc, atom **argv);
RUV_API ruv_err fill_dictattr_setter(object *obj, object *attr, long argc, atom *argv);
RUV_API ruv_err fill_attr_getbgcolor(object *obj, object *attr, long *argc, atom **argv);
RUV_API ruv_err fill_attr_setbgcolor(object *obj, object *attr, long argc, atom *argv);
RUV_API void fill_jsave(object *obj, dictionary *d);
RUV_API void fill_appendtodictionary(dictionary *fill, symbol *attr, dictionary *d);
RUV_API void fill_fromdictionary(object *obj, symbol *attr, dictionary *d, long check);
RUV_API symbol *style_filldictionary_colorattrname(symbol *name);

// ---- painting with fills ----

RUV_API t_jpattern *jgraphics_setfill_fromfillspec(t_jgraphics *g, const t_fillspec *f, const rect *r);
RUV_API void jgraphics_gradient_with_points(t_jgraphics *g, const jrgba *color1, const jrgba *color2,
                                            const rect *r, t_jpattern **out, double x1, double y1, double x2,
                                            double y2, double proportion);
RUV_API void jgraphics_gradient_setup(t_jgraphics *g, const jrgba *color1, const jrgba *color2, const rect *r,
                                      t_jpattern **out, double proportion, double angle);
RUV_API void jgraphics_attr_fillrect(object *obj, t_jgraphics *g, symbol *attr, const rect *r);
RUV_API t_jpattern *jgraphics_attr_setfill(object *obj, t_jgraphics *g, symbol *attr, const rect *r);
RUV_API t_jpattern *jgraphics_attr_setfill_transformed(object *obj, t_jgraphics *g, symbol *attr,
                                                       const rect *r, dictionary *mods);
RUV_API void fillspec_transform(t_fillspec *fs, dictionary *mods);

// ---- style files and the style library ----

RUV_API t_style *style_fromdictionary(dictionary *d);
RUV_API void style_appendtodictionary(t_style *s, dictionary *d);
// Every file whose name contains ".ruvstyle" in the folder and its subfolders.
RUV_API void style_loadstylesfromfolder(short path, long factory, long greenroom);
RUV_API void style_restorelibrary(void);
// The preferences "styles" folder (made when missing), 0 without a preferences folder.
RUV_API short style_prefslibrarypath(void);
// The same, after styles of the older shared location were moved into it.
RUV_API short style_getlibrarypath(void);
RUV_API void style_fixup(short dest);

// ---- the style menu, patcher-local styles and merging ----

// Menu item ids (the caller's flags are ORed in).
enum { STYLE_MENU_NONE = 1, STYLE_MENU_LOCAL = 2000, STYLE_MENU_LIBRARY = 4000, STYLE_MENU_FACTORY = 6000 };

// The names of the styles of obj's context, sorted; no object gives the library's.
// The caller frees *names with sysmem_freeptr (null when there are none).
RUV_API void style_getnames(object *obj, long *count, symbol ***names);
RUV_API t_jpopupmenu *style_getmenu(object *obj, symbol *current, long idflags, long *row, long *section);
// The menu text of a style, valid until the next call on this thread.
RUV_API void style_menutitle(object *ctx, symbol *name, const char **title);
RUV_API void style_handlemenu(object *obj, long id, symbol **name);
RUV_API void style_merge(object *obj, symbol **name);
RUV_API symbol *style_uniquename(object *obj, symbol *name);
RUV_API void style_copy_internal(object *unused, t_style *src, t_style *dst, long markdefined);
RUV_API long style_equal(t_style *a, t_style *b);
RUV_API long style_color_equal(const atom *a, const atom *b);
RUV_API long atom_approx_equal(const atom *a, const atom *b);
RUV_API long style_diff_equal(long count1, atom *atoms1, long count2, atom *atoms2);
RUV_API void style_mergetopatcher(object *patcher, dictionary *d, long *differs);
RUV_API void style_applydifferences(object *patcher, object *box, symbol *name, dictionary *d);

// ---- the fill editor box ("filldemo") ----

RUV_API void filldemo_initclass(void);
RUV_API void filldemo_paint(object *box, object *view);
RUV_API void filldemo_mousedown(object *box, object *view, pt p, long modifiers);
RUV_API void filldemo_mousedrag(object *box, object *view, pt p, long modifiers);
RUV_API void filldemo_mouseup(object *box, object *view, pt p, long modifiers);

// ---- default style values and the patcher's style colours ----

RUV_API void style_resetdefault(void);
RUV_API void style_setdefaultvalue(symbol *attr, long argc, atom *argv);
RUV_API void style_setfilldefaults(dictionary *d);
// Calls fn with each theme colour's name and its value in the global style, in the
// order style_defaultcolors_appendtodictionary writes them; the fill is not among them.
RUV_API void style_defaultcolors_foreach(void (*fn)(symbol *name, long argc, atom *argv, void *arg), void *arg);
RUV_API void style_defaultcolors_appendtodictionary(dictionary *d);
RUV_API void style_defaultcolors_fromdictionary(dictionary *d);
RUV_API void jpatcher_class_style_init(ruvclass *c);
RUV_API void jpatcher_initstyle(object *patcher);
RUV_API ruv_err jpatcher_attr_setpatchlinecolor(object *patcher, object *attr, long argc, atom *argv);
RUV_API void jpatcher_stylecolors_appendtodictionary(object *patcher, dictionary *d);
RUV_API void jpatcher_stylecolors_fromdictionary(object *patcher, dictionary *d);
RUV_API long fill_isruv7default(dictionary *d);
RUV_API void jpatcher_style_attrchanged(object *patcher, symbol *attrname);
RUV_API void jpatcher_redraw_cb(object *box);

RUV_END_C
