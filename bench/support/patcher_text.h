// Patchers for benchmarks made from document text: a chain of "+ 1" boxes joined
// outlet to inlet, laid out in rows, and the patcher a document text makes.
#pragma once

#include <string>

#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace ruvbench {

// The patcher of a document text, or null when the text is no document.
inline jpatcher *patcher_from_text(const std::string &text)
{
    jsonreader *r = jsonreader_new();
    atom parsed{};
    dictionary *d = nullptr;
    if (jsonreader_parse(r, text.c_str(), &parsed) == 0 && atomisdictionary(&parsed))
        d = static_cast<dictionary *>(atom_getobj(&parsed));
    object_free(r);
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    object_free(d);
    return p;
}

// A chain of `boxes` "+ 1" boxes of 40 × 22, `per_row` to a row, each cord from one
// box's outlet to the next box's inlet.
inline std::string chain_text(long boxes, long per_row)
{
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"boxes\": [";
    for (long i = 0; i < boxes; ++i)
        text += std::string(i ? "," : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i + 1) +
                "\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", \"patching_rect\": [" +
                std::to_string((i % per_row) * 50) + ", " + std::to_string((i / per_row) * 30) +
                ", 40, 22]}}";
    text += "], \"lines\": [";
    for (long i = 0; i + 1 < boxes; ++i)
        text += std::string(i ? "," : "") + "{\"patchline\": {\"source\": [\"obj-" + std::to_string(i + 1) +
                "\", 0], \"destination\": [\"obj-" + std::to_string(i + 2) + "\", 0]}}";
    return text + "]}}";
}

}  // namespace ruvbench
