// The shader descriptions the effects tests run.
#pragma once

#include <string>

namespace effectstest {

// A description of the parameters (XML param elements), each bound to a fragment
// program that paints white.
inline std::string description(const std::string &params)
{
    std::string binds;
    for (size_t at = params.find("name=\""); at != std::string::npos; at = params.find("name=\"", at + 1)) {
        const size_t start = at + 6, end = params.find('"', start);
        binds += "<bind param=\"" + params.substr(start, end - start) + "\" program=\"fp\"/>";
    }
    return "<tazzleshader>" + params + R"(<language name="glsl" version="1.2">)" + binds +
           R"(<program name="fp" type="fragment"><![CDATA[
void main() { gl_FragColor = vec4(1.0); }
]]></program></language></tazzleshader>)";
}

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
