// The records of styles and inheritance records, the facts kept about style-governed
// attributes (their preserved accessors, style map names and fill marks), and the
// C++-only calls shared by the style, fill and default-value code.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <unordered_map>

#include "ruv/boxstyle.h"

struct _style {
    object ob;
    void *obex;
    long multi;
    symbol *name;
    symbol *parent;
    symbol *classname;
    dictionary *values;
};

// Per attribute name: the flag word (bit 0: set locally) and the fill dictionary.
struct t_inheritab {
    object ob;
    object *owner;  // the object whose store holds it, once stored
    std::unordered_map<symbol *, long> *flags;
    std::unordered_map<symbol *, dictionary *> *fills;  // owned
};

// What the style code keeps about one attribute object.
struct StyleAttrInfo {
    method get = nullptr;  // the custom getter preserved before the style getter replaced it
    method set = nullptr;  // the custom setter likewise
    method default_get = nullptr;
    method default_set = nullptr;
    symbol *stylemap = nullptr;
    bool fill = false;
};

// The facts of an attribute (made on first need).
StyleAttrInfo &style_attrinfo(object *attr);
// The facts when there are any, else null.
const StyleAttrInfo *style_attrinfo_find(object *attr);

// The inheritance record of an object, or null.
t_inheritab *style_inheritab(object *obj);
bool style_is_style(object *obj);
ruvclass *style_class(void);
// Symbols used on every read, made once.
struct StyleSyms {
    symbol *empty, *style, *parentstyle, *inheritab, *styletab, *jpatcher, *global, *default_,
        *style_getparent, *style_attrlookup, *color, *color1, *color2, *type, *gradient, *angle, *proportion,
        *autogradient, *pt1, *pt2, *dictionary, *bgfillcolor, *bgcolor, *attr_modified, *pound_P, *pound_D,
        *fill, *stylemap, *get, *set, *get_default, *set_default, *getname, *stylenames, *stylemaptab,
        *defaultattr, *setdefaultattr, *width, *height, *nobox, *box;
};
const StyleSyms &style_syms(void);

// The atoms of the attribute's value as the resolution chain gives them: 0 and the
// atoms (the caller's, freed with sysmem_freeptr), or the failure.
long style_resolve(object *obj, object *attr, long *argc, atom **argv);

void style_defaults_init(void);
// The legacy default gradient's two colours, prepared at set-up.
const atom *style_legacy_color1(void);
const atom *style_legacy_color2(void);

RUV_API void jgraphics_filltype_from_fillspec(const t_fillspec *f, double x, double y, double width,
                                              double height, juce::FillType &out);
RUV_API void jgraphics_filltype_from_dictionary(dictionary *d, double x, double y, double width,
                                                double height, juce::FillType &out);
