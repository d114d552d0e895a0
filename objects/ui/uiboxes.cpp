// Registering the editor's small user-interface box classes at start-up, and putting
// the icons shipped with the application where boxes find them by name.
#include "objects/ui/uiboxes.h"

#include "kernel/objects/class_internal.h"
#include "objects/ui/faces.h"
#include "patcher/boxes/clickscreen.h"
#include "patcher/boxes/palettepopup.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

void editorboxes_initclass(void)
{
    // The boxes are made when a patch first names one (or the box classes are listed).
    static const struct {
        const char *name;
        void (*make)(void);
    } kBoxes[] = {
        {"comment", comment_initclass},      {"panel", panel_initclass},
        {"svgcolor", svgcolor_initclass},    {"palettepopup", palettepopup_initclass},
        {"webtest", palettepopup_initclass}, {"closebutton", closebutton_initclass},
    };
    symbol *box = gensym("box");
    for (const auto &b : kBoxes) class_register_deferred(box, gensym(b.name), b.make);
    if (auto make = ui_faces().jdatatreetest_initclass)
        class_register_deferred(box, gensym("jdatatreetest"), make);
    clickscreen_registerdeferred();
    short icons = 0;
    if (short resources = path_getsupportpath();
        resources && path_getpath(resources, "icons", &icons) == 0 && icons)
        path_addpath(icons, 0, 0);
}
