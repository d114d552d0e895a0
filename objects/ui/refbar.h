// The reference bar's sections as its list component and the reference window read
// them: the box owns its categories and their entries; a row of a category is its
// R-th entry that the last filter kept.
#pragma once

#include <vector>

#include "ruv/core.h"

struct RefbarEntry {
    symbol *name = nullptr;
    symbol *name_space = nullptr;
    symbol *kind = nullptr;         // "attribute", "message", "argument", "object", a document kind, or none
    symbol *digest = nullptr;       // none when the documentation gives none
    symbol *displayname = nullptr;  // shown instead of the name when set
    dictionary *information = nullptr;
    bool marked = false;
};

struct RefbarCategory {
    symbol *key = nullptr;
    symbol *label = nullptr;
    long visible = 0;  // entries the last filter kept: the section's rows
    std::vector<RefbarEntry> entries;
    bool open = true;
    bool showsall = false;
};

// The box's categories in order (none for anything but a reference bar).
RUV_API std::vector<RefbarCategory> *refbar_categories(object *box);
// Row R of the category, or none past its last kept entry.
RUV_API RefbarEntry *refbar_row(RefbarCategory *category, long row);
// The title and second line the row shows; an entry without a digest takes the one of
// its class's documentation on the way.
RUV_API void refbar_rowtext(RefbarEntry *entry, const char **title, const char **detail);
// The selection moved to the row: the box's selectedname and selecteditem follow.
RUV_API void refbar_rowselected(object *box, RefbarCategory *category, long row);
// Opens the row's document or help, in the namespaces that have them.
RUV_API void refbar_rowopened(object *box, RefbarCategory *category, long row);
