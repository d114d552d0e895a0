-- Programs of material and light code: a parsed code split into the parts the shader
-- assembly uses (top-level uniforms; `main` before, inside and after its integration
-- statement), and the tree transformations that turn the material language into GLSL
-- for one light.
local Language = require("Language")

local Program = {}
Program.__index = Program

-- One parse per code text; every program works on its own copy. The cache is emptied
-- when it holds many texts, so that endless new codes cannot grow it without bound.
local parsed, parsed_count = {}, 0
local parsed_limit = 64

local function parse(code)
    local tree = parsed[code]
    if not tree then
        tree = Language.parse(code)
        if parsed_count >= parsed_limit then
            parsed, parsed_count = {}, 0
        end
        parsed[code] = tree
        parsed_count = parsed_count + 1
    end
    return Language.copy(tree)
end

function Program.new(code, name)
    local tree = parse(code)
    local p = setmetatable({ name = name, uniforms = {}, pre = {}, integ = {}, post = {} }, Program)
    local main
    for _, item in ipairs(tree.items) do
        if item.k == "decl" and item.qual == "uniform" then
            for _, v in ipairs(item.vars) do
                p.uniforms[#p.uniforms + 1] = { name = v.name, type = item.type, alias = v.name }
            end
        elseif item.k == "func" and item.name == "main" then
            main = item
        end
    end
    if main then
        local stmts, i = main.body.stmts, 1
        while i <= #stmts and stmts[i].k ~= "integ" do
            p.pre[#p.pre + 1] = stmts[i]
            i = i + 1
        end
        if i <= #stmts then
            local body = stmts[i].body
            p.integ = body.k == "block" and body.stmts or { body }
            i = i + 1
            while i <= #stmts and stmts[i].k ~= "expr" do
                i = i + 1
            end
            for n = i, #stmts do
                p.post[#p.post + 1] = stmts[n]
            end
        end
    end
    return p
end

-- Walks every expression of a statement list. The visitor gets (node, context, parent,
-- key) and may answer a replacement node; contexts are "lhs", "rhs", "init", "cond"
-- and "plain".
local walkexpr

function walkexpr(e, ctx, visit)
    if not e then
        return e
    end
    local k = e.k
    if k == "assign" then
        e.l = walkexpr(e.l, "lhs", visit)
        e.r = walkexpr(e.r, "rhs", visit)
    elseif k == "paren" or k == "unary" or k == "post" then
        e.e = walkexpr(e.e, ctx, visit)
    elseif k == "call" then
        e.fn = walkexpr(e.fn, ctx, visit)
        for i, a in ipairs(e.args) do
            e.args[i] = walkexpr(a, ctx, visit)
        end
    elseif k == "field" then
        e.obj = walkexpr(e.obj, ctx, visit)
    elseif k == "index" then
        e.obj = walkexpr(e.obj, ctx, visit)
        e.idx = walkexpr(e.idx, ctx, visit)
    elseif k == "bin" then
        e.l = walkexpr(e.l, ctx, visit)
        e.r = walkexpr(e.r, ctx, visit)
    elseif k == "cond" then
        e.c = walkexpr(e.c, "cond", visit)
        e.a = walkexpr(e.a, ctx, visit)
        e.b = walkexpr(e.b, ctx, visit)
    elseif k == "comma" then
        for i, a in ipairs(e.items) do
            e.items[i] = walkexpr(a, ctx, visit)
        end
    end
    return visit(e, ctx) or e
end

local walkstmts

local function walkstmt(s, visit, decl)
    local k = s.k
    if k == "decl" then
        for _, v in ipairs(s.vars) do
            if decl then
                decl(v, s)
            end
            v.size = walkexpr(v.size, "plain", visit)
            v.init = walkexpr(v.init, "init", visit)
        end
    elseif k == "expr" then
        s.e = walkexpr(s.e, "plain", visit)
    elseif k == "block" then
        walkstmts(s.stmts, visit, decl)
    elseif k == "if" then
        s.c = walkexpr(s.c, "cond", visit)
        walkstmt(s.t, visit, decl)
        if s.f then
            walkstmt(s.f, visit, decl)
        end
    elseif k == "while" or k == "do" then
        s.c = walkexpr(s.c, "cond", visit)
        walkstmt(s.body, visit, decl)
    elseif k == "for" then
        walkstmt(s.init, visit, decl)
        s.c = walkexpr(s.c, "cond", visit)
        s.step = walkexpr(s.step, "plain", visit)
        walkstmt(s.body, visit, decl)
    elseif k == "jump" then
        s.e = walkexpr(s.e, "plain", visit)
    elseif k == "integ" then
        s.arg = walkexpr(s.arg, "plain", visit)
        walkstmt(s.body, visit, decl)
    end
end

function walkstmts(list, visit, decl)
    for _, s in ipairs(list) do
        walkstmt(s, visit, decl)
    end
end

function Program:parts()
    return { self.pre, self.integ, self.post }
end

function Program:walk(visit, decl)
    for _, part in ipairs(self:parts()) do
        walkstmts(part, visit, decl)
    end
end

local function indexed(name, j)
    return { k = "index", obj = { k = "id", name = name }, idx = { k = "num", text = tostring(j) } }
end

local function isid(e, name)
    return e and e.k == "id" and e.name == name
end

-- `tzl_Surface.<field>` becomes the identifier `tzl_Surface_<field>`.
local function surface(e)
    if e.k == "field" and isid(e.obj, "tzl_Surface") then
        return { k = "id", name = "tzl_Surface_" .. e.name }
    end
end

-- The statement that computes the direction from the light to the surface.
local eye_direction = {
    directional = "tzl_Light[%d].toEyePosition = -normalize(gl_LightSource[%d].position.xyz);",
}
local eye_direction_default = "tzl_Light[%d].toEyePosition = normalize(tzl_Surface_position.xyz - gl_LightSource[%d].position.xyz);"

function Program:transform_material(j)
    local needs_eye = false
    self:walk(function(e, ctx)
        local s = surface(e)
        if s then
            if s.name == "tzl_Surface_toLight" then
                needs_eye = true
            end
            return s
        end
        if e.k == "id" and (ctx == "rhs" or ctx == "init") then
            if e.name == "tzl_Light" then
                return indexed("tzl_Light", j)
            elseif e.name == "tzl_Material" then
                return { k = "id", name = "gl_FrontMaterial" }
            end
        end
    end)
    if needs_eye then
        table.insert(self.integ, 1,
            Language.parse_statement(string.format("vec3 tzl_Surface_toLight = -tzl_Light[%d].toEyePosition;", j)))
    end
    self.needs_eye = needs_eye
end

function Program:transform_light(j, lightname, material_needs_eye)
    -- The light's own direction is read from the light record the generated code fills
    -- in (the GL light source has no such field), wherever it is read.
    local uses_eye = false
    self:walk(function(e)
        if e.k == "field" and isid(e.obj, "tzl_Light") and e.name == "toEyePosition" then
            uses_eye = true
            e.obj.eye = true
        end
    end)
    self:walk(function(e, ctx)
        local s = surface(e)
        if s then
            return s
        end
        if isid(e, "tzl_Light") then
            if ctx == "lhs" or (e.eye and ctx ~= "plain") then
                return indexed("tzl_Light", j)
            elseif ctx == "rhs" or ctx == "cond" or ctx == "init" then
                return indexed("gl_LightSource", j)
            end
        end
    end)
    if material_needs_eye or uses_eye then
        local f = eye_direction[lightname] or eye_direction_default
        table.insert(self.integ, 1, { k = "raw", text = string.format(f, j, j) })
    end
end

-- Renames identifiers by a table of old name to new name.
function Program:rename(map)
    self:walk(function(e)
        if e.k == "id" and map[e.name] then
            return { k = "id", name = map[e.name] }
        end
    end, function(v)
        if map[v.name] then
            v.name = map[v.name]
        end
    end)
    for _, part in ipairs(self:parts()) do
        for _, s in ipairs(part) do
            if s.k == "raw" then
                s.text = s.text:gsub("[%a_][%w_]*", function(w)
                    return map[w]
                end)
            end
        end
    end
end

-- Gives every variable declared in the integration part the next number of the counter.
function Program:unique_locals(counter)
    local map = {}
    walkstmts(self.integ, function() end, function(v)
        if not map[v.name] then
            map[v.name] = v.name .. counter.n
            counter.n = counter.n + 1
        end
    end)
    self:rename(map)
end

-- Every identifier the program uses, as a set.
function Program:identifiers(set)
    set = set or {}
    self:walk(function(e)
        if e.k == "id" then
            set[e.name] = true
        end
    end)
    for _, part in ipairs(self:parts()) do
        for _, s in ipairs(part) do
            if s.k == "raw" then
                for w in s.text:gmatch("[%a_][%w_]*") do
                    set[w] = true
                end
            end
        end
    end
    return set
end

Program.walk_statements = walkstmts

return Program
