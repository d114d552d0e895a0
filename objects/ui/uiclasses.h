// Registration of the interface box classes the built-in objects provide: the boxes
// that hold a value or send at a click, the message box, and the boxes with a face
// that windows are built of. Each registers its class among the "box" classes once.
#pragma once

void number_initclass(void);
void flonum_initclass(void);
void toggle_initclass(void);
void button_initclass(void);
void radiogroup_initclass(void);
void slider_initclass(void);
void rslider_initclass(void);
void message_initclass(void);
void textbutton_initclass(void);
void umenu_initclass(void);
void tab_initclass(void);
void preset_initclass(void);
void fpic_initclass(void);
void attrui_initclass(void);

// All of them, in that order.
void uiclasses_initclass(void);
