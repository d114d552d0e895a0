// The fonts of boxes: a box's font made from its font attributes, and the weight and
// slant its "fontface" stands for.
#include "ruv/attr.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

// Bit 0 of the face is weight and bit 1 is slant: 1 gives weight, 2 slant, 3 both. Values outside
// 0 to 3 give neither, so 5 is plain although its bit 0 is set. Either output may be null, and a
// null box counts as face 0.
void jbox_fontface_to_weight_slant(object *box, long *weight, long *slant)
{
    static symbol *const fontface = gensym("fontface");
    const long face = box ? static_cast<long>(object_attr_getchar(box, fontface)) : 0;
    const bool known = face >= 0 && face <= 3;
    if (weight) *weight = known && (face & 1) ? 1 : 0;
    if (slant) *slant = known && (face & 2) ? 1 : 0;
}

long jbox_get_font_weight(object *box)
{
    long weight = 0;
    jbox_fontface_to_weight_slant(box, &weight, nullptr);
    return weight;
}

long jbox_get_font_slant(object *box)
{
    long slant = 0;
    jbox_fontface_to_weight_slant(box, nullptr, &slant);
    return slant;
}

t_jfont *jbox_createfont(object *box)
{
    if (!box) return nullptr;
    long weight = 0, slant = 0;
    jbox_fontface_to_weight_slant(box, &weight, &slant);
    symbol *name = jbox_get_fontname(box);
    // jfont_create takes slant before weight, the reverse of the helper above.
    return jfont_create(name && name->name ? name->name : "", slant, weight, jbox_get_fontsize(box));
}
