// Start-up of the patcher layer: the classes of the patcher document and of every layer
// above it in their registration order, the ".json" file format and the
// patcher document opener of the loader.
#include <atomic>
#include <initializer_list>

#include "browser/categories/objectsearch.h"
#include "browser/sidebar/sidebarsearch.h"
#include "browser/views/chooser.h"
#include "browser/views/patcherbrowser.h"
#include "browser/views/resultlists.h"
#include "browser/views/resultviews.h"
#include "graphics/jgraphics/mgraphics_internal.h"
#include "kernel/objects/class_internal.h"
#include "objects/ui/lessonlist.h"
#include "objects/ui/uiboxes.h"
#include "patcher/boxes/box_layer.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/jpatcherholder.h"
#include "patcher/view/patcherview_internal.h"
#include "patcher/view/popup_holder.h"
#include "patcher/view/vellwind.h"
#include "projects/refbarwindow.h"
#include "ruv/boxstyle.h"
#include "ruv/calendargrid.h"
#include "ruv/caption.h"
#include "ruv/categoryowner.h"
#include "ruv/clipboard.h"
#include "ruv/collection.h"
#include "ruv/colorpanel.h"
#include "ruv/colorpopup.h"
#include "ruv/dispatch.h"
#include "ruv/draglist.h"
#include "ruv/helpover.h"
#include "ruv/ipc.h"
#include "ruv/jbpatcher.h"
#include "ruv/jglbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jgraphics_tester.h"
#include "ruv/jinlet.h"
#include "ruv/jpatcher_classfactory.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jweb.h"
#include "ruv/lesson.h"
#include "ruv/lessonwindow.h"
#include "ruv/mgraphics.h"
#include "ruv/midifile.h"
#include "ruv/newobj.h"
#include "ruv/objdata.h"
#include "ruv/objectcollection.h"
#include "ruv/parameter_map.h"
#include "ruv/patchertabs.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/pluginhost.h"
#include "ruv/project.h"
#include "ruv/qd.h"
#include "ruv/refpage.h"
#include "ruv/sndfile.h"
#include "ruv/symbol.h"
#include "ruv/sysservices.h"
#include "ruv/tabmenu.h"
#include "ruv/textfield.h"
#include "ruv/tour.h"
#include "ruv/unibrowser.h"
#include "ruv/unibrowser_search.h"

namespace {

std::atomic<bool> g_api_initialised{false};

}  // namespace

void jpatcher_registerfileformats(void)
{
    static symbol *application = gensym("ruv");
    static symbol *fileformat = gensym("fileformat");
    static symbol *suffix = gensym(".json"), *type = gensym("JSON");
    object *app = static_cast<object *>(application->thing);
    if (!app || object_isnogood(app) || !zgetfn(app, fileformat)) return;
    // The row the application object's "fileformat" message takes, handed to the table
    // directly: a message would make every method object of the application's class,
    // which nothing else at start-up asks for.
    atom row[2];
    atom_setsym(row, suffix);
    atom_setsym(row + 1, type);
    fileformat_addatoms(2, row);
}

namespace {

struct DeferredClass {
    const char *name;
    void (*make)(void);
};

// Classes made when first looked up by name (or their namespace is listed), so that
// they cost nothing at start-up.
void defer_classes(const char *name_space, std::initializer_list<DeferredClass> classes)
{
    symbol *ns = gensym(name_space);
    for (const DeferredClass &c : classes) class_register_deferred(ns, gensym(c.name), c.make);
}

// Box classes that few documents name are made when a patch first names one.
void register_rare_boxes()
{
    defer_classes("box", {
                             {"jweb", jweb_initclass},
                             {"jgraphics_tester", jgraphics_tester_initclass},
                             {"filldemo", filldemo_initclass},
                             {"dict.view", dictionaryview_initclass},
                             {"dictionaryview", dictionaryview_initclass},
                             {"dvwindow", dictionaryview_initclass},
                             {"results", results_initclass},
                             {"playcircle", playcircle_initclass},
                             {"markup", markup_initclass},
                             {"refbar", refbar_initclass},
                             {"projectview", projectview_initclass},
                             {"colorwell", colorwell_initclass},
                             {"rectbar", rectbar_initclass},
                             {"calendargrid", calendargrid_initclass},
                             {"helpoverui", helpoverui_initclass},
                             {"lessonlist", lessonlist_initclass},
                             {"photogrid", photogrid2_initclass},
                             {"chooser", chooser_initclass},
                         });
}

// The holders of a patcher view inside a host program's window, of a pop-up and of a
// patcher in a window of its own: only a view that is shown makes one, by name.
void register_view_holders()
{
    defer_classes("nobox", {
                               {"vellwind", vellwind_initclass},
                               {"jpopupholder", jpopupholder_initclass},
                               {"jpatcherholder", jpatcherholder_initclass},
                           });
    // The side drawer's Reference tab makes the reference window by name.
    defer_classes("nobox", {{"refbarwindow", refbarwindow_initclass}});
    // A lesson's work patcher makes its lesson window by name.
    defer_classes("nobox", {{"lessonwindow", lessonwindow_initclass}});
}

// The tour guide and the boxes of its stop patchers are made together when a tour
// first starts or a patch first names one of them.
void register_tours()
{
    defer_classes("box", {
                             {"tourguide", tourguide_initclass},
                             {"tourmask", tourguide_initclass},
                             {"tourbutton", tourguide_initclass},
                             {"tourpatcher", tourguide_initclass},
                             {"tourlistener", tourguide_initclass},
                         });
    defer_classes("nobox", {{"tourholder", tourguide_initclass}});
}

// The help overlay is made by name when a code-generator patcher first asks for one.
void register_overlays()
{
    defer_classes("nobox", {{"helpover", helpover_initclass}});
}

// A box that shows its items as a drag list makes the list by name.
void register_list_views()
{
    defer_classes("nobox", {{"draglist", draglist_initclass}});
}

// The lists of results a browser or calendar window shows are made by name when the
// first such window (or a patch) asks for one.
void register_result_lists()
{
    defer_classes("box", {
                             {"obc", obc_initclass},
                             {"querylist", querylist_initclass},
                             {"calendarstream", calendarstream_initclass},
                         });
    defer_classes("nobox", {{"calendarstream_datamodel", calendarstream_initclass}});
}

}  // namespace

// The classes of subsystems 5 to 16 register here, each at its place in the order;
// classes that do not exist yet are left out rather than registered empty.
void jpatcher_api_init(void)
{
    if (g_api_initialised.exchange(true)) return;
    jpatcher_syms_init();
    // The reference lookup lives from here to the quit.
    object_refpage_init();
    quittask_install([](void *) { object_refpage_free(); }, nullptr);
    project_init();
    register_tours();
    lesson_initclass();
    lessonbrowser_initclass();
    undomanager_initclass();
    jpatchercontroller_initclass();
    jpatcher_initclass();
    jpatcher_classfactory_initclass();
    patchertabimpl_initclass();
    mgraphics_registerdeferred();
    style_initclass();
    jgraphics_init();
    patcherview_initjuce();
    textfield_initclass();
    jinlet_registerdeferred();
    qd_initclass();
    colorpanel_initclass();
    register_view_holders();
    register_overlays();
    register_list_views();
    jglbox_initclass();
    register_rare_boxes();
    colorpopup_initclass();
    jpatchline_initclass();
    jbpatcher_registerdeferred();
    jbogus_registerdeferred();
    jnewobj_initclass();
    patcherview_initclass();
    // The view answers its tabs' action menu through the projects layer.
    tabmenu_init();
    boxlayer_initclass();
    clipboard_initclass();
    objectcollection_initclass();
    // The file browser's search module and the collection classes.
    unibrowser_search_initclass();
    collection_initclass();
    // The browser model and the category owners.
    browsercategories_initclass();
    objectsearch_initclass();
    // The browser windows, their styles and preferences.
    unibrowser_initclass();
    // The side bar's search tab and command; its classes register on first use.
    sidebarsearch_install();
    // The list boxes that show results in a patcher: the browser's and the calendar's
    // windows make them by name.
    register_result_lists();
    // The in-patcher browser and the patcher windows' category commands.
    patcherbrowser_initclass();
    objdata_init();
    caption_initclass();
    jmidifile_initclass();
    jsoundfile_initclass();
    parameter_map_init();
    jpluginwrapper_initclass();
    jaudiowrapper_initclass();
    // Dependency lists register in the loader's own start-up step before this one.
    jpatcher_registerfileformats();
    jpatcher_register_opener();
    // HTTP requests and the message wrapper.
    jipcwrapper_initclass();
}

namespace {

// A patcher made before start-up (a program that makes one first) starts the layers.
[[maybe_unused]] const bool g_start_hook_installed = (patcher_hooks().start_layers = jpatcher_api_init, true);

}  // namespace
