// The 3D text object "tzl_gl_text" (box "tzl.gl.text"): a text string from message
// arguments or a char matrix, laid out with alignment, line length, leading and
// tracking, drawn as flat texture-font glyphs ("2d"), extruded glyph solids ("3d") or
// glyph outlines ("outline"); in "3d" the glyphs also give geometry chunks for bounds
// and matrix output.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Registers the class; 0 when it is there.
long tzl_gl_text_init(void);

#ifdef __cplusplus
}
#endif
