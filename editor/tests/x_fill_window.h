// Fills a whole X window with one colour (0xRRGGBB) through a connection of the test's
// own, as an outside renderer drawing into a native view would. False without a display.
#pragma once

namespace editortest {

bool fill_window(unsigned long window, unsigned long rgb);

}  // namespace editortest
