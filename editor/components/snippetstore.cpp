// The snippet store as the editor sees it while the store itself is not there.
#include "editor/components/snippetstore.h"

long patcherview_savesnippetwithname(object *, const char *, long, long *)
{
    return -1;
}

void snippet_showbrowserforid(long) {}
