// X windows of our own for native views: made on the process's own X connection,
// 100 by 100 pixels, selecting no input (pointer events over them go on to the
// window they are put in). 0 without a display.
#pragma once

unsigned long native_child_window_create();
void native_child_window_destroy(unsigned long window);
// Shows or hides a window (of ours or the toolkit's host of one).
void native_child_window_show(unsigned long window, bool shown);
