// The table of what the built-in boxes take from the canvas and the editor. It is
// constant-initialised, so those layers may fill it in from their own load-time
// initialisers.
#include "objects/ui/faces.h"

UiFaces &ui_faces()
{
    static constinit UiFaces faces{};
    return faces;
}
