// Saving a view's selection as a named snippet: the save-by-name overlay asks the view,
// and the view hands the work to the browser's snippet code through the model's hook.
#include "patcher/document/jpatcher_hooks.h"
#include "ruv/snippet.h"

long patcherview_savesnippetwithname(object *view, const char *name, long flags, long *snippetid)
{
    const PatcherHooks &hooks = patcher_hooks();
    return hooks.snippet_save ? hooks.snippet_save(view, name, flags, snippetid) : -1;
}
