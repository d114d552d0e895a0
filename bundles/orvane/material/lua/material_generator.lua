-- The material definitions of the material system: the current settings (a diffuse
-- and a specular shading model, a set of textures, a set of options), the name that
-- identifies them, and the material definition document whose code (in the material
-- language) shades one colour from them. Per-light work sits in an `accumulate` block.
local codetemplate = require("codetemplate")

local M = {}

local diffuse_models = {
    lambert = { expr = "lambertian(Nn, L)", params = {} },
    oren_nayer = { expr = "oren_nayer(Vn, Nn, L, roughness)", params = { { "roughness", "float", 1.0 } } },
    oren_nayer_lut = {
        expr = "oren_nayer_lut(ONlut, Vn, Nn, L, roughness)",
        params = { { "roughness", "float", 1.0 } },
        textures = {
            {
                name = "ONlut",
                sampler = "sampler2D",
                attrs = {
                    { "file", "oren-nayer.lut.exr" },
                    { "rectangle", "0" },
                    { "filter", "none none" },
                    { "wrap", "clampedge clampedge" },
                    { "mipmap", "none" },
                    { "anisotropy", "0" },
                },
            },
        },
    },
    toon = {
        expr = "toon(Nn, L, diffuse_size, diffuse_smooth)",
        params = { { "diffuse_size", "float", 0.3 }, { "diffuse_smooth", "float", 0.1 } },
    },
    minnaert = { expr = "minnaert(Vn, Nn, L, darkness)", params = { { "darkness", "float", 0.3 } } },
}

local specular_models = {
    blinn = { expr = "blinn(Vn, Nn, L, shininess)", params = {} },
    phong = { expr = "specular_phong(Vn, Nn, L, shininess)", params = {} },
    toon = {
        expr = "toonspecular(Vn, Nn, L, shininess, specular_size, specular_smooth)",
        params = { { "specular_size", "float", 0.3 }, { "specular_smooth", "float", 0.1 } },
    },
    ward = { expr = "ward(Vn, Nn, L, shininess*0.01)", params = {} },
    cook_torrance = { expr = "cook_torrance(Vn, Nn, L, shininess*0.01)", params = {} },
}

local option_names = { "shadow", "fresnel", "bump", "parallax", "ambient_occlusion", "vtf", "vtf_normals" }

local state

function M.reset()
    state = { diffuse = "lambert", specular = "blinn", textures = {}, options = {} }
    for _, o in ipairs(option_names) do
        state.options[o] = false
    end
end
M.reset()

function M.material_type(component, model)
    if component == "diffuse" and diffuse_models[model] then
        state.diffuse = model
    elseif component == "specular" and specular_models[model] then
        state.specular = model
    end
end

-- Textures by role; each remembers the name it was made under and its sampler type.
local function add(role, name, sampler)
    state.textures[role] = { name = name, sampler = sampler }
end

local function remove(role)
    state.textures[role] = nil
end

function M.enable_texture(name, on)
    if name == "shininess" then
        name = "glossmap"
    end
    if on then
        add(name, name, "samplerTzl")
    else
        remove(name)
    end
end

local option_textures = {
    fresnel = function(on)
        if state.options.cubemap then
            return
        end
        if on then
            add("environment", "fresnel", "samplerTzl")
        else
            remove("environment")
        end
    end,
    cubemap = function(on)
        if on then
            add("environment", "cubemap", "samplerCube")
        elseif state.options.fresnel then
            add("environment", "cubemap", "samplerTzl")
        else
            remove("environment")
        end
    end,
    vtf = function(on)
        if on then
            remove("heightmap")
            add("vtf", "vtf", "samplerTzl")
        else
            remove("vtf")
        end
    end,
    bump = function(on)
        if on then
            if state.options.vtf_normals then
                add("vtf", "vtf_normals", "samplerTzl")
            else
                add("normals", "bump", "samplerTzl")
            end
        else
            remove("normals")
            remove("vtf")
        end
    end,
    parallax = function(on)
        if on then
            add("heightmap", "parallax", "samplerTzl")
        else
            remove("heightmap")
        end
    end,
}

function M.set_option(name, on)
    on = on and true or false
    state.options[name] = on
    if name == "vtf_normals" then
        state.options.bump = on
        remove("heightmap")
        name = "bump"
    end
    local f = option_textures[name]
    if f then
        f(on)
    end
end

function M.get_name()
    local parts = { "tzl.material", state.diffuse, state.specular }
    for _, t in ipairs({ "emission", "ambient", "diffuse", "specular" }) do
        if state.textures[t] then
            parts[#parts + 1] = t
        end
    end
    for _, o in ipairs({ "bump", "parallax", "fresnel", "cubemap", "vtf", "vtf_normals" }) do
        if state.options[o] then
            parts[#parts + 1] = o
        end
    end
    return table.concat(parts, ".")
end

-- The textures of the set in their fixed order (sorted by role), with their units.
local function ordered_textures()
    local roles = {}
    for role in pairs(state.textures) do
        roles[#roles + 1] = role
    end
    table.sort(roles)
    local list = {}
    for i, role in ipairs(roles) do
        local t = state.textures[role]
        list[i] = { role = role, name = t.name, sampler = t.sampler, unit = i - 1 }
    end
    return list
end

local function floattext(v)
    local s = tostring(v)
    if not s:find(".", 1, true) then
        s = s .. ".0"
    end
    return s
end

local function escape(s)
    return (s:gsub("&", "&amp;"):gsub("<", "&lt;"):gsub(">", "&gt;"):gsub('"', "&quot;"))
end

-- The parameters of the document, in order: {name, type, default text}.
local function parameters(textures, units)
    local params = {}
    for _, t in ipairs(textures) do
        local typ = t.sampler == "samplerTzl" and ("samplerTzl" .. t.unit) or t.sampler
        params[#params + 1] = { t.role, typ, tostring(t.unit) }
    end
    if state.options.parallax then
        params[#params + 1] = { "height", "float", floattext(0.1) }
    end
    if state.options.fresnel then
        params[#params + 1] = { "eta", "float", floattext(1.2) }
        params[#params + 1] = { "fresnel", "float", floattext(0.3) }
    end
    local d, s = diffuse_models[state.diffuse], specular_models[state.specular]
    for _, model in ipairs({ d, s }) do
        for _, p in ipairs(model.params) do
            params[#params + 1] = { p[1], p[2], floattext(p[3]) }
        end
    end
    local unit = units
    for _, model in ipairs({ d, s }) do
        for _, t in ipairs(model.textures or {}) do
            params[#params + 1] = { t.name, t.sampler, tostring(unit) }
            unit = unit + 1
        end
    end
    return params
end

local function sample(role, unit, coord)
    return codetemplate("textureTzl$u($role, $coord)", { u = unit, role = role, coord = coord or ("tzl_Surface.texcoord" .. unit) })
end

-- Statements of `main` that compute the normal Nn.
local function normal_code(byrole, lines)
    local opts = state.options
    local frame = {
        "vec3 T = normalize(tzl_Surface.tangent);",
        "vec3 B = normalize(tzl_Surface.bitangent);",
        "vec3 N = normalize(tzl_Surface.normal);",
        "mat3 local = mat3(T, B, N);",
    }
    if opts.parallax and byrole.heightmap then
        local h = byrole.heightmap.unit
        local nrole = (opts.bump and byrole.normals) and "normals" or "heightmap"
        local n = byrole[nrole].unit
        for _, l in ipairs(frame) do
            lines[#lines + 1] = l
        end
        lines[#lines + 1] = "vec3 Vb = local*Vn;"
        lines[#lines + 1] = "float hbias = height*(" .. sample("heightmap", h) .. ".r-0.5);"
        lines[#lines + 1] = codetemplate(
            "vec2 ptex = tzl_Surface.texcoord$n+tzl_Surface.texdim$n*hbias*$blue.b*Vb.xy;",
            { n = n, blue = sample(nrole, n) })
        lines[#lines + 1] = "vec3 Nn = normalize(" .. sample(nrole, n, "ptex") .. ".xyz*2.-1.);"
        lines[#lines + 1] = "Nn = local*Nn;"
    elseif opts.bump and (byrole.normals or byrole.vtf) then
        for _, l in ipairs(frame) do
            lines[#lines + 1] = l
        end
        if not byrole.normals then
            lines[#lines + 1] = "vec3 Nn = normalize(tzl_Surface.filtered_normal);"
        else
            lines[#lines + 1] = "vec3 Nn = normalize(" .. sample("normals", byrole.normals.unit) .. ".xyz*2.-1.);"
        end
        lines[#lines + 1] = "Nn = local*Nn;"
    else
        lines[#lines + 1] = "vec3 Nn = normalize(tzl_Surface.normal);"
    end
end

local function environment_code(byrole, lines)
    local env = byrole.environment
    if not env then
        return
    end
    lines[#lines + 1] = "vec3 Pn = normalize(vec3(tzl_Surface_position));"
    lines[#lines + 1] = "vec3 Reflect = normalize(vec3(tzl_INVERSE_VMAT*vec4(reflect(Pn, Nn), 0.)));"
    lines[#lines + 1] = "vec3 Refract = normalize(vec3(tzl_INVERSE_VMAT*vec4(refract(-Vn, Nn, eta), 0.)));"
    if env.sampler == "samplerCube" then
        lines[#lines + 1] = "vec4 env = mix(textureCube(environment, Reflect), textureCube(environment, Refract), fresnel);"
    else
        local u = env.unit
        local at = function(dir)
            return sample("environment", u, "sphere_map(" .. dir .. ")*tzl_Surface.texdim" .. u)
        end
        lines[#lines + 1] = "vec4 env = mix(" .. at("Reflect") .. ", " .. at("Refract") .. ", fresnel);"
    end
end

local function material_code(params, textures)
    local byrole = {}
    for _, t in ipairs(textures) do
        byrole[t.role] = t
    end
    local lines = {}
    for _, p in ipairs(params) do
        lines[#lines + 1] = codetemplate("uniform $type $name;", { type = p[2], name = p[1] })
    end
    lines[#lines + 1] = "void main() {"
    local body = { "vec3 Vn = normalize(tzl_Surface.view);" }
    normal_code(byrole, body)
    if state.options.fresnel then
        environment_code(byrole, body)
    end
    for _, role in ipairs({ "diffuse", "specular", "glossmap", "ambient", "emission" }) do
        local t = byrole[role]
        if t then
            body[#body + 1] = "vec4 " .. role .. "_tex = " .. sample(role, t.unit) .. ";"
        end
    end
    local tex = function(role)
        return byrole[role] and ("*" .. role .. "_tex") or ""
    end
    body[#body + 1] = "accumulate() {"
    body[#body + 1] = "\tvec3 L = normalize(tzl_Surface.toLight);"
    body[#body + 1] = "\tfloat shininess = tzl_Material.shininess" .. (byrole.glossmap and "*glossmap_tex.r" or "") .. ";"
    body[#body + 1] = "\tfloat mat_diffuse = " .. diffuse_models[state.diffuse].expr .. ";"
    body[#body + 1] = "\tfloat mat_specular = " .. specular_models[state.specular].expr .. ";"
    body[#body + 1] = "\ttzl_Material.color += tzl_Material.emission" .. tex("emission") .. ";"
    body[#body + 1] = "\ttzl_Material.color += tzl_Material.ambient*(tzl_Light.ambient+tzl_LightModel.ambient)" .. tex("diffuse") .. ";"
    body[#body + 1] = "\ttzl_Material.color += tzl_Material.diffuse*tzl_Light.diffuse*mat_diffuse"
        .. (state.options.fresnel and byrole.environment and "*env" or "") .. tex("diffuse") .. ";"
    body[#body + 1] = "\ttzl_Material.color += tzl_Material.specular*tzl_Light.specular*mat_specular" .. tex("specular") .. ";"
    body[#body + 1] = "}"
    if byrole.ambient then
        body[#body + 1] = "tzl_Material.color *= ambient_tex;"
    end
    for _, l in ipairs(body) do
        lines[#lines + 1] = "\t" .. l
    end
    lines[#lines + 1] = "}"
    return table.concat(lines, "\n")
end

function M.get_material()
    local textures = ordered_textures()
    local params = parameters(textures, #textures)
    local out = { '<tazzlematerial name="tzl.gl.material.autogenerated">' }
    out[#out + 1] = "\t<description>automatically generated material</description>"
    for _, p in ipairs(params) do
        out[#out + 1] = codetemplate('\t<param name="$name" type="$type" default="$default" />',
            { name = p[1], type = p[2], default = p[3] })
    end
    for _, model in ipairs({ diffuse_models[state.diffuse], specular_models[state.specular] }) do
        for _, t in ipairs(model.textures or {}) do
            local attrs = {}
            for _, a in ipairs(t.attrs) do
                attrs[#attrs + 1] = a[1] .. '="' .. escape(a[2]) .. '"'
            end
            out[#out + 1] = "\t<texture " .. table.concat(attrs, " ") .. " />"
        end
    end
    out[#out + 1] = '\t<material name="' .. M.get_name() .. '"><![CDATA['
    out[#out + 1] = material_code(params, textures)
    out[#out + 1] = "\t]]></material>"
    out[#out + 1] = "</tazzlematerial>"
    return table.concat(out, "\n")
end

-- The current settings, for listings.
function M.settings()
    return state
end

return M
