// Registration of the toolbar control classes and the snapshot menu box.
#include <mutex>

#include "editor/components/basicmenu.h"
#include "editor/components/toolbarcalendar.h"
#include "editor/components/toolbarcontrols.h"
#include "editor/components/toolbarmeterslider.h"
#include "editor/components/toolbartransport.h"
#include "kernel/objects/class_internal.h"
#include "ruv/symbol.h"

void toolbarcontrols_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        toolbartitle_initclass();
        toolbaraudiopower_initclass();
        toolbarautosavesnapshot_initclass();
        toolbarsearchbar_initclass();
        viewzoommenu_initclass();
        toolbarmeterslider_initclass();
        toolbartransport_initclass();
        toolbarcalendar_initclass();
        // A box of patcher windows' toolbars, made with the first toolbar that shows one.
        class_register_deferred(gensym("box"), gensym("toolbarsnapshotmenu"), toolbarsnapshotmenu_initclass);
    });
}
