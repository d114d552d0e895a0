// Set-up shared by the colour panel's files.
#pragma once

// Registers the "colorselector" box class (once).
void colorselector_initclass(void);
