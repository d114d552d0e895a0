// The shader descriptions the effects tests run.
#pragma once

namespace effectstest {

// Swaps red and blue of input 0 and scales the result by gain.
inline const char *kSwap = R"(<tazzleshader name="swap">
  <param name="gain" type="vec4" default="1 1 1 1"/>
  <param name="tex0" type="int" default="0"/>
  <language name="glsl" version="1.2">
    <bind param="gain" program="fp"/>
    <bind param="tex0" program="fp"/>
    <program name="vp" type="vertex"><![CDATA[
void main() { gl_Position = ftransform(); gl_TexCoord[0] = gl_MultiTexCoord0; }
]]></program>
    <program name="fp" type="fragment"><![CDATA[
uniform sampler2D tex0;
uniform vec4 gain;
void main() { gl_FragColor = texture2D(tex0, gl_TexCoord[0].st).bgra * gain; }
]]></program>
  </language>
</tazzleshader>)";

}  // namespace effectstest
