// What the table of named interface colours shares inside libruv.
#pragma once

// Drops what the application keeps of the colours (its themes) when the table goes:
// the application sets it as the library loads.
extern void (*g_jcolor_themes_shutdown)();

// The makers of "jcolor" and "jcolorlistener", which the table makes when it first needs
// them; each is also registered by name at start-up (app_firstuse.cpp).
void jcolor_makeclass(void);
void jcolorlistener_makeclass(void);
