// The small user-interface box classes the editor builds its own windows from: the
// text label ("comment") and the filled rectangle ("panel"), registered only when no
// other definition of them exists, the SVG button ("svgcolor") and the close button
// ("closebutton").
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Each registers its class among the "box" classes once.
RUV_API void comment_initclass(void);
RUV_API void panel_initclass(void);
RUV_API void svgcolor_initclass(void);
RUV_API void closebutton_initclass(void);
// The data tree demonstration box (made with the data tree, by the editor).
RUV_API void jdatatreetest_initclass(void);
// All of the above, the palette popup (and "webtest") and the click screen.
RUV_API void editorboxes_initclass(void);
// The dictionary view, the results list and the play indicator.
RUV_API void dictionaryview_initclass(void);
RUV_API void results_initclass(void);
RUV_API void playcircle_initclass(void);
RUV_API void markup_initclass(void);
RUV_API void refbar_initclass(void);
RUV_API void projectview_initclass(void);
RUV_API void colorwell_initclass(void);
// The bar of named segments of the format palette and the lesson browser.
RUV_API void rectbar_initclass(void);
// The speech bubble behind a help overlay.
RUV_API void helpoverui_initclass(void);
// The lesson window's position slider and the title bar of a lesson's step panel.
RUV_API void scrubber_initclass(void);
RUV_API void lessondescui_initclass(void);

RUV_END_C
