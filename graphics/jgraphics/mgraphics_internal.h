// What the library's own start-up asks of the scripted drawing classes.
#pragma once

// Leaves "mgraphics" and its pattern, path and SVG classes (nobox) to be made when
// first asked for by name or by mgraphics_initclass.
void mgraphics_registerdeferred(void);
