// Documents of many boxes of one class in a grid, for the on-screen benchmarks of the
// widgets, and the objects of that class a shown patcher holds.
#pragma once

#include <string>
#include <vector>

#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace ruvbench {

struct WidgetGrid {
    const char *ruvclass;
    int count, columns;
    int step_x, step_y;
    int width, height;
    const char *extra;  // box attributes of the document, each with its leading comma
};

// A 1600 × 1000 patcher of the grid's boxes, `columns` to a row.
inline std::string grid_document(const WidgetGrid &g)
{
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"rect\": [0, 0, 1600, 1000], \"boxes\": [";
    for (int i = 0; i < g.count; ++i)
        text += std::string(i ? "," : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i + 1) +
                "\", \"ruvclass\": \"" + g.ruvclass + "\", \"patching_rect\": [" +
                std::to_string((i % g.columns) * g.step_x) + ", " + std::to_string((i / g.columns) * g.step_y) +
                ", " + std::to_string(g.width) + ", " + std::to_string(g.height) + "]" + g.extra + "}}";
    return text + "], \"lines\": []}}";
}

// The objects of class `name` in the patcher's boxes, front to back.
inline std::vector<object *> objects_of_class(jpatcher *patcher, const char *name)
{
    std::vector<object *> found;
    symbol *cls = gensym(name);
    for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(patcher)); b; b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == cls) found.push_back(jbox_get_object(b));
    return found;
}

}  // namespace ruvbench
