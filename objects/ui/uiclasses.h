// Registration of the box classes with a face that the built-in objects provide:
// each registers its class among the "box" classes once.
#pragma once

void textbutton_initclass(void);
void umenu_initclass(void);
void tab_initclass(void);
void fpic_initclass(void);
void attrui_initclass(void);

// All of them, in that order.
void uiclasses_initclass(void);
