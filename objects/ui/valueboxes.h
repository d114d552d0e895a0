// Registration of the built-in boxes that hold a value or send at a click: number
// and float number boxes, toggle, button, radio group, slider and range slider.
#pragma once

void number_initclass(void);
void flonum_initclass(void);
void toggle_initclass(void);
void button_initclass(void);
void radiogroup_initclass(void);
void slider_initclass(void);
void rslider_initclass(void);
// All of the above, once.
void valueboxes_initclass(void);
