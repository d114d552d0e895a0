// The bundle's entry: the kernel's common symbols, the patcher symbols and the
// bundle's own symbol pointers, then the widget classes built so far.
#include "bundles/vellwidgets/vellboxes.h"
#include "bundles/vellwidgets/vellutils.h"
#include "ruv/common_symbols.h"
#include "ruv/patcher.h"

// The kernel's table of common symbols, as the widgets read it.
common_symbols_table *common_symbols = nullptr;

VELL_API void ext_main(void *)
{
    common_symbols_init();
    common_symbols = common_symbols_gettable();
    jpatcher_syms_init();
    vellutils_symbols_init();
    velldial_initclass();
    vellnumbox_initclass();
    vellslider_initclass();
    velltab_initclass();
    velltext_initclass();
    vellline_initclass();
    velltoggle_initclass();
    vellbutton_initclass();
    vellarrows_initclass();
    velltoolbar_initclass();
    velldrop_initclass();
    vellmenu_initclass();
}
