-- The main script of the material system, run once in its Lua state. It keeps the
-- current material, lights, fog type, texture-unit and target counts between calls, and
-- turns one material definition and the lights of a scene into a shader description
-- with a GLSL vertex and fragment program. The C side calls the globals defined here.
local Language = require("Language")
local Program = require("Program2")
local Template = require("Template")
local codetemplate = require("codetemplate")
local generator = require("material_generator")

local default_material_code = [[
void main() {
	vec3 Vn = normalize(tzl_Surface.view);
	vec3 Nn = normalize(tzl_Surface.normal);
	accumulate() {
		vec3 L = normalize(tzl_Surface.toLight);
		tzl_Material.color += tzl_Material.emission;
		tzl_Material.color += tzl_Material.ambient*(tzl_Light.ambient+tzl_LightModel.ambient);
		tzl_Material.color += tzl_Material.diffuse*tzl_Light.diffuse*lambertian(Nn, L);
		tzl_Material.color += tzl_Material.specular*tzl_Light.specular*blinn(Vn, Nn, L, tzl_Material.shininess);
	}
}
]]

local attenuation = [[
		float d = distance(tzl_Surface.position.xyz, tzl_Light.position.xyz);
		float atten = 1./(tzl_Light.constantAttenuation + tzl_Light.linearAttenuation*d + tzl_Light.quadraticAttenuation*d*d);
]]

local cone = [[
		float s = dot(tzl_Light.toEyePosition, normalize(tzl_Light.spotDirection));
		float inside = s > tzl_Light.spotCosCutoff ? 1. : 0.;
		atten *= inside*pow(max(s, 0.), tzl_Light.spotExponent);
]]

local function colours(diffuse, specular)
    return codetemplate([[
		tzl_Light.ambient = tzl_Light.ambient$a;
		tzl_Light.diffuse = tzl_Light.diffuse$d;
		tzl_Light.specular = tzl_Light.specular$s;
]], diffuse)
end

local function light_code(uniforms, body)
    return uniforms .. "void main() {\n\tilluminate() {\n" .. body .. "\t}\n}\n"
end

local shadow_uniform = "uniform sampler2D shadowMap;\n"

local builtin_lights = {
    point = light_code("", attenuation .. colours({ a = "*atten", d = "*atten", s = "*atten" })),
    directional = light_code("", colours({ a = "", d = "", s = "" })),
    spot = light_code("", attenuation .. cone .. colours({ a = "*atten", d = "*atten", s = "*atten" })),
}
builtin_lights.default = builtin_lights.point

local builtin_shadowed_lights = {
    directional = light_code(shadow_uniform,
        "\t\tfloat shadow = compute_shadow(shadowMap, tzl_Surface.position_ls, tzl_Surface.position_ls.z*0.5+0.5, vsm_params);\n"
            .. colours({ a = "", d = "*shadow", s = "*shadow" })),
    point = light_code(shadow_uniform, attenuation
        .. "\t\tfloat shadow = compute_shadow(shadowMap, tzl_Surface.position_ls, d/tzl_Light_RANGE, vsm_params);\n"
        .. colours({ a = "*atten", d = "*atten*shadow", s = "*atten*shadow" })),
    spot = light_code(shadow_uniform, attenuation .. cone
        .. "\t\tfloat shadow = 1.;\n"
        .. "\t\tif(inside > 0.) shadow = compute_shadow(shadowMap, tzl_Surface.position_ls, d/tzl_Light_RANGE, vsm_params);\n"
        .. colours({ a = "*atten", d = "*atten*shadow", s = "*atten*shadow" })),
}

local function default_light()
    return { name = "default", code = builtin_lights.default, shadows = false, defaults = {} }
end

local function default_material()
    return { name = "default", code = default_material_code, defaults = {}, textures = {} }
end

local lights = { default_light() }
local current = default_material()
local fog_type = "none"
local texunits = 0
local targets = 1
local last

function set_fog_type(name)
    fog_type = tostring(name)
end

function set_texunits(n)
    texunits = tonumber(n) or 0
end

function set_targets(n)
    targets = tonumber(n) or 1
end

function setmaterial(name, code)
    if name == "default" or code == nil or code == "" then
        current = default_material()
    else
        current = { name = name, code = code, defaults = {}, textures = {} }
    end
end

function setmaterial_param(name, typ, value)
    current.defaults[name] = { name = name, type = typ, value = value }
end

function setmaterial_texture(text)
    current.textures[#current.textures + 1] = text
end

function setlight_param(index, name, typ, value)
    local light = lights[(tonumber(index) or -1) + 1]
    if light then
        light.defaults[name] = { name = name, type = typ, value = value }
    end
end

function verify(system, code)
    return true, code
end

function material(name, ...)
    local f = generator[name]
    if type(f) ~= "function" then
        error("material: no function " .. tostring(name), 2)
    end
    return f(...)
end

-- Built-in varyings: type, vertex code, priority, and what the code needs.
local varyings = {
    tzl_Surface_position = { "vec4", "gl_ModelViewMatrix*gl_Vertex", 0 },
    tzl_Surface_mvp_position = { "vec4", "gl_ModelViewProjectionMatrix*gl_Vertex", 0 },
    tzl_Surface_prev_mvp_position = { "vec4", "tzl_PREVIOUS_MVP_MATRIX*gl_Vertex", 0 },
    tzl_Surface_position_ls = { "vec4", "tzl_Light_VPMAT*tzl_INVERSE_VMAT*vec4(tzl_Surface_position.xyz, 1.0)", 1 },
    tzl_Surface_normal = { "vec3", "gl_NormalMatrix*gl_Normal", 0 },
    tzl_Surface_tangent = { "vec3", "gl_NormalMatrix*tzl_Tangent", 0 },
    tzl_Surface_bitangent = { "vec3", "cross(tzl_Surface_normal, tzl_Surface_tangent)", 1 },
    tzl_Surface_filtered_normal = { "vec3", "filter_normal(tzl_Surface_texcoord, 1.0/tzl_Texdim.x, heightmap)", 1 },
}

local function builtin_varying(name)
    local v = varyings[name]
    if v then
        return { name = name, type = v[1], code = v[2], priority = v[3] }
    end
    local n = name:match("^tzl_Surface_texcoord(%d+)$")
    if n then
        return { name = name, type = "vec2", code = "vec2(gl_TextureMatrix[" .. n .. "] * gl_MultiTexCoord0)", priority = 0 }
    end
    n = name:match("^tzl_Surface_texdim(%d+)$")
    if n then
        return {
            name = name,
            type = "vec2",
            code = "vec2(abs(gl_TextureMatrix[" .. n .. "][0][0]), abs(gl_TextureMatrix[" .. n .. "][1][1]))",
            priority = 0,
        }
    end
    n = name:match("^tzl_Surface_position_ls(%d+)$")
    if n then
        return {
            name = name,
            type = "vec4",
            code = "tzl_Light_VPMAT" .. (tonumber(n) - 1) .. "*tzl_INVERSE_VMAT*vec4(tzl_Surface_position.xyz, 1.0)",
            priority = 1,
        }
    end
end

local builtin_attributes = {
    tzl_Tangent = { name = "tzl_Tangent", type = "vec3", state = "TANGENT" },
}

local function builtin_uniform(name)
    local fixed = {
        tzl_PREVIOUS_MVP_MATRIX = { "mat4", "PREV_MODELVIEW_PROJECTION_MATRIX" },
        tzl_INVERSE_VMAT = { "mat4", "VIEW_MATRIX", "INVERSE" },
        tzl_FARCLIP = { "float", "FAR_CLIP", nil, 100.0 },
        tzl_Texdim = { "vec3", "TEXDIM" },
        tzl_Light_VPMAT = { "mat4", "LIGHT_VIEWPROJ_MATRIX" },
        tzl_Light_RANGE = { "float", "LIGHT_RANGE" },
    }
    local f = fixed[name]
    if f then
        return { name = name, alias = name, type = f[1], state = f[2], transform = f[3], value = f[4], builtin = true }
    end
    local n = name:match("^tzl_Light_VPMAT([0-7])$")
    if n then
        return { name = name, alias = name, type = "mat4", state = "LIGHT_VIEWPROJ_MATRIX" .. n, builtin = true }
    end
    n = name:match("^tzl_Light_RANGE([0-7])$")
    if n then
        return { name = name, alias = name, type = "float", state = "LIGHT_RANGE" .. n, builtin = true }
    end
end

local sizes = { vec2 = 2, vec3 = 3, vec4 = 4 }

local function is_sampler(typ)
    return typ:sub(1, 7) == "sampler"
end

-- A uniform's default from a defaults table by alias, else zeros of its size.
local function default_of(u, defaults)
    local d = defaults[u.alias]
    if d then
        return d.value
    end
    local n = sizes[u.type]
    if n then
        local t = {}
        for i = 1, n do
            t[i] = 0
        end
        return t
    end
    return 0
end

local priorities = { float = 0, int = 1, vec2 = 2, vec3 = 3, vec4 = 4, mat2 = 5, mat3 = 6, mat4 = 7 }

local function priority(typ)
    if is_sampler(typ) then
        return 1
    end
    return priorities[typ] or 5
end

-- Sorts by a key, keeping equal keys in the order they came.
local function stable_sort(list, key)
    for i, v in ipairs(list) do
        v.order_ = i
    end
    table.sort(list, function(a, b)
        local ka, kb = key(a), key(b)
        if ka ~= kb then
            return ka < kb
        end
        return a.order_ < b.order_
    end)
    for _, v in ipairs(list) do
        v.order_ = nil
    end
end

local function statements(program)
    local out = {}
    for _, part in ipairs({ program.pre, program.integ, program.post }) do
        for _, s in ipairs(part) do
            out[#out + 1] = s
        end
    end
    return out
end

local function raw(text)
    return { k = "raw", text = text }
end

-- Every identifier of a list of statements, as a set.
local function identifiers(stmts)
    local p = setmetatable({ pre = stmts, integ = {}, post = {} }, Program)
    return p:identifiers()
end

local function transform(mtl, lights_, fog, ntargets)
    local counter = { n = 0 }
    local k = #lights_
    local mprograms, lprograms = {}, {}
    for i = 1, k do
        local j = i - 1
        local m = Program.new(mtl.code, mtl.name)
        m:transform_material(j)
        local l = Program.new(lights_[i].code, lights_[i].name)
        l:transform_light(j, lights_[i].name, m.needs_eye)
        mprograms[i], lprograms[i] = m, l
    end
    local first = mprograms[1]

    -- Material uniforms, with the vertex-texture-fetch heightmap moved to the vertex program.
    local uniforms, vertex_uniforms, material_uniforms = {}, {}, {}
    local vtf_unit
    for _, u in ipairs(first.uniforms) do
        local entry = { name = u.name, alias = u.alias, type = u.type, value = default_of(u, mtl.defaults), program = "fs" }
        if u.name == "vtf" then
            vtf_unit = tonumber(u.type:match("^samplerTzl(%d+)$") or "") or 0
            entry.name, entry.alias, entry.type, entry.program = "heightmap", "heightmap", "sampler2D", "vs"
            vertex_uniforms[#vertex_uniforms + 1] = entry
            local rename = { vtf = "heightmap" }
            for _, m in ipairs(mprograms) do
                m:rename(rename)
            end
        else
            uniforms[#uniforms + 1] = entry
        end
        material_uniforms[#material_uniforms + 1] = entry
    end

    -- Light uniforms, numbered after their light; shadowed lights read their own
    -- light-space position and range.
    local light_uniforms, shadowed = {}, false
    for i, l in ipairs(lprograms) do
        local map = {}
        light_uniforms[i] = {}
        for _, u in ipairs(l.uniforms) do
            local entry = {
                name = u.name .. i,
                alias = u.alias,
                type = u.type,
                value = default_of(u, lights_[i].defaults),
                program = "fs",
            }
            map[u.name] = entry.name
            uniforms[#uniforms + 1] = entry
            light_uniforms[i][#light_uniforms[i] + 1] = entry
        end
        if lights_[i].shadows then
            shadowed = true
            map.tzl_Surface_position_ls = "tzl_Surface_position_ls" .. i
            map.tzl_Light_RANGE = "tzl_Light_RANGE" .. (i - 1)
        end
        l:rename(map)
    end
    if shadowed then
        uniforms[#uniforms + 1] = { name = "vsm_params", alias = "vsm_params", type = "vec3", value = { 0.005, 0.00002, 0.4 }, program = "fs" }
    end

    for i = 1, k do
        lprograms[i]:unique_locals(counter)
        mprograms[i]:unique_locals(counter)
    end

    -- The fragment body.
    local body = { raw("tzl_Material.color = vec4(0., 0., 0., 0.);") }
    local prelude = #body
    for _, s in ipairs(first.pre) do
        body[#body + 1] = s
    end
    for i = 1, k do
        for _, part in ipairs({ lprograms[i].pre, lprograms[i].integ, mprograms[i].integ }) do
            for _, s in ipairs(part) do
                body[#body + 1] = s
            end
        end
    end
    for _, s in ipairs(first.post) do
        body[#body + 1] = s
    end
    local fogcall = { exp = "fog_exp", exp2 = "fog_exp2", linear = "fog_linear" }
    if fogcall[fog] then
        body[#body + 1] = raw("tzl_Material.color = " .. fogcall[fog] .. "(tzl_Material.color, length(tzl_Surface_position));")
    end
    if ntargets <= 1 then
        body[#body + 1] = raw("gl_FragColor = tzl_Material.color;")
    else
        body[#body + 1] = raw("gl_FragData[0] = tzl_Material.color;")
        body[#body + 1] = raw("gl_FragData[1] = vec4(Nn, length(tzl_Surface_position.xyz) / tzl_FARCLIP);")
        if ntargets >= 3 then
            body[#body + 1] = raw("vec2 a = (tzl_Surface_mvp_position.xy / tzl_Surface_mvp_position.w) * 0.5 + 0.5;")
            body[#body + 1] = raw("vec2 b = (tzl_Surface_prev_mvp_position.xy / tzl_Surface_prev_mvp_position.w) * 0.5 + 0.5;")
            body[#body + 1] = raw("gl_FragData[2] = vec4(a-b, 0., 0.);")
        end
    end

    -- What the fragment program reads: varyings, built-in uniforms, the view vector.
    local used = identifiers(body)
    if used.tzl_Surface_view then
        table.insert(body, prelude + 1, raw("vec3 tzl_Surface_view = -vec3(tzl_Surface_position);"))
        used.tzl_Surface_position = true
    end
    local declared = {}
    for _, u in ipairs(uniforms) do
        declared[u.name] = true
    end
    local vary, vary_by_name, vertex_declared, attributes = {}, {}, {}, {}
    -- A built-in uniform the program's code reads joins the program's uniforms once.
    local function need_uniform(name, program, seen, list)
        local u = builtin_uniform(name)
        if u and not seen[name] then
            seen[name] = true
            u.program = program
            list[#list + 1] = u
        end
    end
    local function need_varying(name)
        if vary_by_name[name] then
            return
        end
        local v = builtin_varying(name)
        if not v then
            return
        end
        if name == "tzl_Surface_filtered_normal" and vtf_unit then
            v.code = codetemplate("filter_normal(tzl_Surface_texcoord$unit, 0.001, heightmap)", { unit = vtf_unit })
        end
        vary_by_name[name] = v
        vary[#vary + 1] = v
        for w in v.code:gmatch("[%a_][%w_]*") do
            need_varying(w)
            need_uniform(w, "vs", vertex_declared, vertex_uniforms)
            if builtin_attributes[w] and not attributes[w] then
                attributes[w] = true
                attributes[#attributes + 1] = builtin_attributes[w]
            end
        end
    end
    if vtf_unit then
        need_varying("tzl_Surface_texcoord" .. vtf_unit)
        need_varying("tzl_Surface_normal")
        need_varying("tzl_Surface_position")
    end
    local names = {}
    for name in pairs(used) do
        names[#names + 1] = name
    end
    table.sort(names)
    for _, name in ipairs(names) do
        need_varying(name)
        need_uniform(name, "fs", declared, uniforms)
    end
    stable_sort(vary, function(v)
        return v.priority
    end)

    -- The vertex body.
    local vbody = {}
    for _, v in ipairs(vary) do
        if not (vtf_unit and v.name == "tzl_Surface_position") then
            vbody[#vbody + 1] = raw(v.name .. " = " .. v.code .. ";")
        end
    end
    if vtf_unit then
        vbody[#vbody + 1] = raw(codetemplate("vec4 pos = sample_vertex(tzl_Surface_texcoord$unit, heightmap, tzl_Surface_normal);", { unit = vtf_unit }))
        vbody[#vbody + 1] = raw("gl_Position = gl_ProjectionMatrix * pos;")
        vbody[#vbody + 1] = raw("tzl_Surface_position = pos;")
    else
        vbody[#vbody + 1] = raw("gl_Position = ftransform();")
    end

    local by_priority = function(u)
        return priority(u.type)
    end
    stable_sort(vertex_uniforms, by_priority)
    stable_sort(uniforms, by_priority)
    return {
        material = material_uniforms,
        lights = light_uniforms,
        vertex = { attributes = attributes, uniforms = vertex_uniforms, varyings = vary, body = vbody },
        fragment = { attributes = {}, uniforms = uniforms, varyings = vary, body = body },
        textures = mtl.textures,
    }
end

local function number_text(v, sampler)
    if sampler then
        return string.format("%d", v)
    end
    local s = tostring(v)
    if not s:find("[%.eEn]") then
        s = s .. ".0"
    end
    return s
end

local function default_text(u)
    if u.value == nil then
        return nil
    end
    local sampler = is_sampler(u.type)
    if type(u.value) == "table" then
        if sampler then
            return string.format("%d", u.value[1] or 0)
        end
        local parts = {}
        for i, v in ipairs(u.value) do
            parts[i] = number_text(v)
        end
        return table.concat(parts, " ")
    end
    return number_text(u.value, sampler)
end

local function document(result)
    local params, seen = {}, {}
    local all = {}
    for _, u in ipairs(result.vertex.uniforms) do
        all[#all + 1] = u
    end
    for _, u in ipairs(result.fragment.uniforms) do
        all[#all + 1] = u
    end
    for _, u in ipairs(all) do
        -- A uniform both programs declare is one parameter of the linked program.
        if not seen[u.name] then
            seen[u.name] = true
            params[#params + 1] = {
                name = u.name,
                type = is_sampler(u.type) and "int" or u.type,
                default = default_text(u),
                program = u.program,
                state = u.state,
                transform = u.transform,
            }
        end
    end
    stable_sort(params, function(p)
        return priority(p.type)
    end)
    local attributes = {}
    for _, a in ipairs(result.vertex.attributes) do
        attributes[#attributes + 1] = { name = a.name, type = a.type, state = a.state, program = "vs" }
    end
    local function declared(list)
        local out = {}
        for i, u in ipairs(list) do
            out[i] = { name = u.name, type = u.type }
        end
        return out
    end
    local vs = {
        attributes = declared(result.vertex.attributes),
        uniforms = declared(result.vertex.uniforms),
        varyings = declared(result.vertex.varyings),
        body = result.vertex.body,
    }
    local fs = {
        attributes = {},
        uniforms = declared(result.fragment.uniforms),
        varyings = declared(result.fragment.varyings),
        body = result.fragment.body,
    }
    return Template.document({
        params = params,
        attributes = attributes,
        textures = result.textures,
        programs = {
            { name = "vs", type = "vertex", include = Template.vertex_include, text = Template.glsl(vs) },
            { name = "fs", type = "fragment", include = Template.fragment_include, text = Template.glsl(fs) },
        },
    })
end

function generate(system, destination)
    local n = system:nlights(destination)
    lights = {}
    for i = 1, math.max(1, n) do
        lights[i] = default_light()
    end
    local units = texunits
    for i = 1, n do
        local name = system:lightname(destination, i - 1)
        local shadows = system:lightshadows(destination, i - 1)
        local code = system:lightcode(destination, i - 1)
        if code == nil then
            code = (shadows == 1 and builtin_shadowed_lights[name]) or builtin_lights[name]
        end
        if name ~= "default" and code then
            lights[i] = { name = name, code = code, shadows = false, defaults = {} }
        end
        if shadows == 1 then
            lights[i].defaults.shadowMap = { name = "shadowMap", type = "sampler2D", value = units }
            units = units + 1
            lights[i].shadows = true
        end
        system:set_lightparams(name, i - 1)
    end
    last = transform(current, lights, fog_type, targets)
    return document(last)
end

local function make_params(system, list, entries, with_defaults)
    for _, u in ipairs(entries) do
        if with_defaults then
            local v = u.value
            if type(v) == "table" then
                v = v[1]
            end
            if type(v) == "number" then
                system:create_param(list, u.name, u.type, u.alias, v)
            else
                system:create_param(list, u.name, u.type, u.alias)
            end
        else
            system:create_param(list, u.name, u.type, u.alias)
        end
    end
end

function mtl_params(system, list)
    if last then
        make_params(system, list, last.material, false)
    end
end

function light_params(system, list, index)
    if not last then
        return
    end
    local entries = last.lights[(tonumber(index) or -1) + 1]
    if not entries then
        error("light_params: no light " .. tostring(index), 2)
    end
    make_params(system, list, entries, true)
end
