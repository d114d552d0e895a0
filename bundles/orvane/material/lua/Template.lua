-- Writing generated material shaders: the GLSL text of one program (attributes,
-- uniforms, varyings and a body of statements), the texts every vertex and fragment
-- program starts with (the shading-function library among them), and the shader
-- description document that holds both programs with their parameters.
local Language = require("Language")
local codetemplate = require("codetemplate")

local Template = {}

Template.vertex_include = [[
#version 120
vec3 filter_normal(vec2 uv, float texel, sampler2D tex) {
	float h0 = texture2D(tex, uv + texel*vec2(0., -1.)).r;
	float h1 = texture2D(tex, uv + texel*vec2(-1., 0.)).r;
	float h2 = texture2D(tex, uv + texel*vec2(1., 0.)).r;
	float h3 = texture2D(tex, uv + texel*vec2(0., 1.)).r;
	return cross(normalize(vec3(1., 0., h1 - h0)), normalize(vec3(0., 1., h3 - h2)));
}
vec4 sample_vertex(vec2 uv, sampler2D tex, vec3 normal) {
	return gl_ModelViewMatrix*gl_Vertex + normalize(vec4(normal, 1.))*texture2D(tex, uv).r;
}
]]

Template.fragment_include = [[
#version 120
#define PI (3.1415926535898)
#define tzl_LightModel gl_LightModel
struct Material {
	vec4 color;
};
struct Light {
	vec4 ambient;
	vec4 diffuse;
	vec4 specular;
	vec3 toEyePosition;
};
float lambertian(vec3 N, vec3 L) {
	return max(dot(N, L), 0.);
}
float oren_nayer(vec3 V, vec3 N, vec3 L, float r) {
	float r2 = r*r;
	float A = 1. - 0.5*r2/(r2 + 0.33);
	float B = 0.45*r2/(r2 + 0.09);
	float irradiance = max(dot(L, N), 0.);
	float cd = max(dot(normalize(V - N*dot(V, N)), normalize(L - N*dot(L, N))), 0.);
	float aL = acos(dot(L, N));
	float aV = acos(dot(V, N));
	float alpha = max(aL, aV);
	float beta = min(aL, aV);
	return (A + B*cd*sin(alpha)*tan(beta))*irradiance;
}
float oren_nayer_lut(sampler2D tex, vec3 V, vec3 N, vec3 L, float r) {
	float r2 = r*r;
	float A = 1. - 0.5*r2/(r2 + 0.33);
	float B = 0.45*r2/(r2 + 0.09);
	float irradiance = max(dot(L, N), 0.);
	float cd = max(dot(normalize(V - N*dot(V, N)), normalize(L - N*dot(L, N))), 0.);
	float st = texture2D(tex, vec2(dot(V, N), dot(L, N))*0.5 + 0.5).r;
	return (A + B*cd*st)*irradiance;
}
float toon(vec3 N, vec3 L, float size, float smooth) {
	float t = 1. - size;
	return smoothstep(t - 0.5*smooth, t + 0.5*smooth, dot(N, L));
}
float minnaert(vec3 V, vec3 N, vec3 L, float darkness) {
	return pow(max(dot(N, L), 0.), darkness + 1.)*pow(1. - max(dot(N, V), 0.), 1. - darkness);
}
float blinn(vec3 V, vec3 N, vec3 L, float Ns) {
	return pow(max(dot(N, normalize(L + V)), 0.), Ns);
}
float specular_phong(vec3 V, vec3 N, vec3 L, float Ns) {
	return pow(max(dot(reflect(-L, N), V), 0.), Ns);
}
float toonspecular(vec3 V, vec3 N, vec3 L, float Ns, float size, float smooth) {
	float t = 1. - size;
	return smoothstep(t - 0.5*smooth, t + 0.5*smooth, blinn(V, N, L, Ns));
}
float ward(vec3 V, vec3 N, vec3 L, float rms) {
	vec3 H = normalize(V + L);
	float alpha = max(rms, 0.001);
	float a = acos(max(dot(N, H), 0.));
	return max(dot(N, L), 0.)*0.25*(1./(alpha*alpha))*exp(-2.*a*a/(alpha*alpha));
}
float cook_torrance(vec3 V, vec3 N, vec3 L, float rms) {
	vec3 H = normalize(V + L);
	float NH = max(dot(N, H), 0.);
	float VH = max(dot(V, H), 0.);
	float NV = max(dot(N, V), 0.);
	float NL = max(dot(N, L), 0.);
	float G = min(1., 2.*NH*min(NV, NL)/VH);
	float e = acos(NH)/rms;
	float D = exp(-e*e);
	return D*G/(0.001 + NV);
}
vec2 sphere_map(vec3 v) {
	float m = 2.*sqrt(v.x*v.x + v.y*v.y + (v.z + 1.)*(v.z + 1.));
	return v.xy/m + 0.5;
}
vec4 fog_linear(vec4 c, float d) {
	return mix(gl_Fog.color, c, clamp((gl_Fog.end - d)*gl_Fog.scale, 0., 1.));
}
vec4 fog_exp(vec4 c, float d) {
	return mix(gl_Fog.color, c, clamp(exp(-gl_Fog.density*d), 0., 1.));
}
vec4 fog_exp2(vec4 c, float d) {
	return mix(gl_Fog.color, c, clamp(exp(-gl_Fog.density*gl_Fog.density*d*d), 0., 1.));
}
vec4 btex2D(sampler2D map, vec2 uv, float radius, float steps) {
	vec4 sum = vec4(0.);
	float stepsize = 2.*radius/steps;
	vec2 start = uv - vec2(radius, radius);
	for(float x = 0.; x < steps; x += 1.)
		for(float y = 0.; y < steps; y += 1.)
			sum += texture2D(map, start + vec2(x, y)*stepsize);
	return sum/(steps*steps);
}
float compute_shadow(sampler2D map, vec4 pos, float depth, vec3 p) {
	vec2 moments = btex2D(map, (pos.xy/pos.w)*0.5 + 0.5, p.x, 4.).xy;
	float lit = depth <= moments.x ? 1. : 0.;
	float variance = clamp(moments.y - moments.x*moments.x, p.y, 1.);
	float m = moments.x - depth;
	return smoothstep(p.z, 1., max(lit, variance/(variance + m*m)));
}
Material tzl_Material;
Light tzl_Light[8];
]]

-- The GLSL text of a program: {attributes, uniforms, varyings, body}, each entry of the
-- first three {name = , type = }, the body a list of statements.
function Template.glsl(program)
    local lines = {}
    for _, a in ipairs(program.attributes) do
        lines[#lines + 1] = codetemplate("attribute $type $name;", a)
    end
    for _, u in ipairs(program.uniforms) do
        lines[#lines + 1] = codetemplate("uniform $type $name;", u)
    end
    for _, v in ipairs(program.varyings) do
        lines[#lines + 1] = codetemplate("varying $type $name;", v)
    end
    lines[#lines + 1] = ""
    lines[#lines + 1] = "void main() "
    lines[#lines + 1] = "{"
    for _, l in ipairs(Language.write_statements(program.body, "\t")) do
        lines[#lines + 1] = l
    end
    lines[#lines + 1] = "}"
    return table.concat(lines, "\n") .. "\n"
end

local function attribute(name, value)
    if value == nil or value == "" then
        return ""
    end
    return " " .. name .. '="' .. value .. '"'
end

-- The shader description document. `doc` holds params ({name, type, default, program,
-- state, transform}), attributes ({name, type, state, transform, program}), textures
-- (element texts) and programs ({name, type, include, text}).
function Template.document(doc)
    local out = { '<tazzleshader name="tzl.gl.material.tzs">' }
    out[#out + 1] = "<description>material's system code generated TZS file</description>"
    for _, p in ipairs(doc.params) do
        out[#out + 1] = '<param name="' .. p.name .. '" type="' .. p.type .. '"' .. attribute("default", p.default)
            .. attribute("state", p.state) .. attribute("transform", p.transform) .. attribute("program", p.program)
            .. " />"
    end
    for _, a in ipairs(doc.attributes) do
        out[#out + 1] = '<param name="' .. a.name .. '" type="' .. a.type .. '"' .. attribute("state", a.state)
            .. attribute("transform", a.transform) .. " />"
    end
    for _, t in ipairs(doc.textures) do
        out[#out + 1] = t
    end
    out[#out + 1] = '<language name="glsl" version="1.0">'
    for _, p in ipairs(doc.params) do
        out[#out + 1] = '<bind param="' .. p.name .. '" program="' .. p.program .. '" />'
    end
    for _, a in ipairs(doc.attributes) do
        out[#out + 1] = '<bind param="' .. a.name .. '" program="' .. a.program .. '" />'
    end
    for _, prog in ipairs(doc.programs) do
        out[#out + 1] = '<program name="' .. prog.name .. '" type="' .. prog.type .. '"><![CDATA['
        out[#out + 1] = prog.include .. prog.text .. "]]></program>"
    end
    out[#out + 1] = "</language>"
    out[#out + 1] = "</tazzleshader>"
    return table.concat(out, "\n") .. "\n"
end

return Template
