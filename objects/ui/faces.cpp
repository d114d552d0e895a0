// The table of the canvas components that built-in boxes show. It is constant-
// initialised, so the canvas may fill it in from its own load-time initialisers.
#include "objects/ui/faces.h"

UiFaces &ui_faces()
{
    static constinit UiFaces faces{};
    return faces;
}
