-- The material language: a lexer and a recursive-descent parser for the subset of GLSL
-- that material and light code is written in (with the two integration statements
-- `accumulate` and `illuminate`), and the writer that turns its syntax trees back into
-- GLSL text. Trees are plain tables whose field `k` names the node kind.
local Language = {}

local keywords = {}
for w in ("accumulate break continue do else for if illuminate return while"):gmatch("%S+") do
    keywords[w] = true
end

local qualifiers = { attribute = true, const = true, uniform = true, varying = true }

local typenames = {}
for w in ("void int float vec2 vec3 vec4 mat2 mat3 mat4 sampler2D sampler2DRect samplerCube"):gmatch("%S+") do
    typenames[w] = true
end
for i = 0, 15 do
    typenames["samplerTzl" .. i] = true
end
Language.typenames = typenames

local assignops = { ["="] = true, ["+="] = true, ["-="] = true, ["*="] = true, ["/="] = true }

local twochar = {}
for w in ("++ -- += -= *= /= <= >= == != && || ^^"):gmatch("%S+") do
    twochar[w] = true
end

-- Tokens: { t = "id" | "num" | "kw" | "type" | "qual" | "op" | "eof", v = text, line = n }.
local function lex(text)
    local tokens, i, line, n = {}, 1, 1, #text
    while i <= n do
        local c = text:sub(i, i)
        if c == "\n" then
            line = line + 1
            i = i + 1
        elseif c:match("%s") then
            i = i + 1
        elseif text:sub(i, i + 1) == "//" then
            local e = text:find("\n", i, true) or n + 1
            i = e
        elseif text:sub(i, i + 1) == "/*" then
            local e = text:find("*/", i + 2, true)
            if not e then
                error("Language: line " .. line .. ": unterminated comment", 0)
            end
            for _ in text:sub(i, e):gmatch("\n") do
                line = line + 1
            end
            i = e + 2
        elseif c:match("[%a_]") then
            local w = text:match("^[%w_]+", i)
            local t = "id"
            if keywords[w] then
                t = "kw"
            elseif typenames[w] then
                t = "type"
            elseif qualifiers[w] then
                t = "qual"
            end
            tokens[#tokens + 1] = { t = t, v = w, line = line }
            i = i + #w
        elseif c:match("%d") or (c == "." and text:sub(i + 1, i + 1):match("%d")) then
            local w = text:match("^%d*%.?%d*[eE][%+%-]?%d+", i) or text:match("^%d*%.?%d*", i)
            tokens[#tokens + 1] = { t = "num", v = w, line = line }
            i = i + #w
        else
            local two = text:sub(i, i + 1)
            if twochar[two] then
                tokens[#tokens + 1] = { t = "op", v = two, line = line }
                i = i + 2
            elseif c:match("[%+%-%*/%%<>=!%?:;,%.%(%)%[%]{}]") then
                tokens[#tokens + 1] = { t = "op", v = c, line = line }
                i = i + 1
            else
                error("Language: line " .. line .. ": unexpected character '" .. c .. "'", 0)
            end
        end
    end
    tokens[#tokens + 1] = { t = "eof", v = "<end>", line = line }
    return tokens
end
Language.lex = lex

-- The parser keeps its place in a small state table.
local Parser = {}
Parser.__index = Parser

local function newparser(text)
    return setmetatable({ toks = lex(text), pos = 1 }, Parser)
end

function Parser:peek(k)
    return self.toks[self.pos + (k or 0)] or self.toks[#self.toks]
end

function Parser:next()
    local t = self.toks[self.pos]
    if self.pos < #self.toks then
        self.pos = self.pos + 1
    end
    return t
end

function Parser:fail(what)
    local t = self:peek()
    error("Language: line " .. t.line .. ": expected " .. what .. " near '" .. t.v .. "'", 0)
end

function Parser:isop(v)
    local t = self:peek()
    return t.t == "op" and t.v == v
end

function Parser:iskw(v)
    local t = self:peek()
    return t.t == "kw" and t.v == v
end

function Parser:expect(v)
    if not self:isop(v) then
        self:fail("'" .. v .. "'")
    end
    return self:next()
end

function Parser:identifier()
    local t = self:peek()
    if t.t ~= "id" then
        self:fail("an identifier")
    end
    return self:next().v
end

-- Expressions, loosest first.
local binlevels = {
    { "||" },
    { "^^" },
    { "&&" },
    { "==", "!=" },
    { "<", "<=", ">", ">=" },
    { "+", "-" },
    { "*", "/", "%" },
}

function Parser:assignment()
    local lhs = self:conditional()
    local t = self:peek()
    if t.t == "op" and assignops[t.v] then
        self:next()
        return { k = "assign", op = t.v, l = lhs, r = self:assignment() }
    end
    return lhs
end

function Parser:expression()
    local e = self:assignment()
    if not self:isop(",") then
        return e
    end
    local items = { e }
    while self:isop(",") do
        self:next()
        items[#items + 1] = self:assignment()
    end
    return { k = "comma", items = items }
end

function Parser:conditional()
    local c = self:binary(1)
    if self:isop("?") then
        self:next()
        local a = self:expression()
        self:expect(":")
        return { k = "cond", c = c, a = a, b = self:assignment() }
    end
    return c
end

function Parser:binary(level)
    if level > #binlevels then
        return self:unary()
    end
    local l = self:binary(level + 1)
    while true do
        local t, found = self:peek(), false
        if t.t == "op" then
            for _, op in ipairs(binlevels[level]) do
                if t.v == op then
                    found = true
                end
            end
        end
        if not found then
            return l
        end
        self:next()
        l = { k = "bin", op = t.v, l = l, r = self:binary(level + 1) }
    end
end

function Parser:unary()
    local t = self:peek()
    if t.t == "op" and (t.v == "!" or t.v == "-" or t.v == "++" or t.v == "--") then
        self:next()
        return { k = "unary", op = t.v, e = self:unary() }
    end
    return self:postfix()
end

function Parser:primary()
    local t = self:peek()
    if t.t == "id" then
        self:next()
        return { k = "id", name = t.v }
    elseif t.t == "type" then
        self:next()
        if not self:isop("(") then
            self:fail("'(' after " .. t.v)
        end
        return { k = "id", name = t.v }
    elseif t.t == "num" then
        self:next()
        return { k = "num", text = t.v }
    elseif self:isop("(") then
        self:next()
        local e = self:expression()
        self:expect(")")
        return { k = "paren", e = e }
    end
    self:fail("an expression")
end

function Parser:postfix()
    local e = self:primary()
    while true do
        if self:isop("(") then
            self:next()
            local args = {}
            if self:iskwvoid() then
                self:next()
            elseif not self:isop(")") then
                args[1] = self:assignment()
                while self:isop(",") do
                    self:next()
                    args[#args + 1] = self:assignment()
                end
            end
            self:expect(")")
            e = { k = "call", fn = e, args = args }
        elseif self:isop(".") then
            self:next()
            e = { k = "field", obj = e, name = self:identifier() }
        elseif self:isop("[") then
            self:next()
            local idx = self:expression()
            self:expect("]")
            e = { k = "index", obj = e, idx = idx }
        elseif self:isop("++") or self:isop("--") then
            e = { k = "post", op = self:next().v, e = e }
        else
            return e
        end
    end
end

function Parser:iskwvoid()
    local t = self:peek()
    return t.t == "type" and t.v == "void" and self:peek(1).t == "op" and self:peek(1).v == ")"
end

-- Declarations and statements.
function Parser:startsdeclaration()
    local t = self:peek()
    if t.t == "qual" then
        return true
    end
    return t.t == "type" and self:peek(1).t == "id"
end

function Parser:fulltype()
    local qual
    if self:peek().t == "qual" then
        qual = self:next().v
    end
    local t = self:peek()
    if t.t ~= "type" then
        self:fail("a type name")
    end
    self:next()
    return qual, t.v
end

function Parser:declarators(qual, typ, first)
    local vars = {}
    local name = first
    while true do
        local v = { name = name }
        if self:isop("[") then
            self:next()
            v.size = self:expression()
            self:expect("]")
        end
        if self:isop("=") then
            self:next()
            v.init = self:assignment()
        end
        vars[#vars + 1] = v
        if not self:isop(",") then
            break
        end
        self:next()
        name = self:identifier()
    end
    self:expect(";")
    return { k = "decl", qual = qual, type = typ, vars = vars }
end

function Parser:statement()
    local t = self:peek()
    if self:isop("{") then
        return self:compound()
    elseif t.t == "kw" then
        if t.v == "if" then
            self:next()
            self:expect("(")
            local c = self:assignment()
            self:expect(")")
            local th = self:statement()
            local el
            if self:iskw("else") then
                self:next()
                el = self:statement()
            end
            return { k = "if", c = c, t = th, f = el }
        elseif t.v == "while" then
            self:next()
            self:expect("(")
            local c = self:assignment()
            self:expect(")")
            return { k = "while", c = c, body = self:statement() }
        elseif t.v == "do" then
            self:next()
            local body = self:statement()
            if not self:iskw("while") then
                self:fail("'while'")
            end
            self:next()
            self:expect("(")
            local c = self:assignment()
            self:expect(")")
            self:expect(";")
            return { k = "do", c = c, body = body }
        elseif t.v == "for" then
            self:next()
            self:expect("(")
            local init
            if self:startsdeclaration() then
                local q, ty = self:fulltype()
                init = self:declarators(q, ty, self:identifier())
            else
                init = self:exprstatement()
            end
            local c = self:expression()
            self:expect(";")
            local step = self:assignment()
            self:expect(")")
            return { k = "for", init = init, c = c, step = step, body = self:statement() }
        elseif t.v == "accumulate" or t.v == "illuminate" then
            self:next()
            self:expect("(")
            local arg
            if not self:isop(")") then
                arg = self:expression()
            end
            self:expect(")")
            return { k = "integ", kw = t.v, arg = arg, body = self:statement() }
        elseif t.v == "break" or t.v == "continue" then
            self:next()
            self:expect(";")
            return { k = "jump", kw = t.v }
        elseif t.v == "return" then
            self:next()
            local e
            if not self:isop(";") then
                e = self:expression()
            end
            self:expect(";")
            return { k = "jump", kw = "return", e = e }
        end
        self:fail("a statement")
    elseif self:startsdeclaration() then
        local q, ty = self:fulltype()
        return self:declarators(q, ty, self:identifier())
    end
    return self:exprstatement()
end

function Parser:exprstatement()
    if self:isop(";") then
        self:next()
        return { k = "expr" }
    end
    local e = self:expression()
    self:expect(";")
    return { k = "expr", e = e }
end

function Parser:compound()
    self:expect("{")
    local stmts = {}
    while not self:isop("}") do
        if self:peek().t == "eof" then
            self:fail("'}'")
        end
        stmts[#stmts + 1] = self:statement()
    end
    self:next()
    return { k = "block", stmts = stmts }
end

function Parser:external()
    local qual, typ = self:fulltype()
    local name = self:identifier()
    if self:isop("(") then
        self:next()
        local params = {}
        if self:iskwvoid() then
            self:next()
        elseif not self:isop(")") then
            repeat
                if #params > 0 then
                    self:next()
                end
                local pq, pt = self:fulltype()
                local p = { qual = pq, type = pt, name = self:identifier() }
                if self:isop("[") then
                    self:next()
                    p.size = self:expression()
                    self:expect("]")
                end
                params[#params + 1] = p
            until not self:isop(",")
        end
        self:expect(")")
        local fn = { k = "func", qual = qual, type = typ, name = name, params = params }
        if self:isop(";") then
            self:next()
            fn.k = "proto"
            return fn
        end
        fn.body = self:compound()
        return fn
    end
    return self:declarators(qual, typ, name)
end

-- A translation unit: one or more declarations or function definitions.
function Language.parse(text)
    local p = newparser(text)
    local unit = { k = "unit", items = {} }
    repeat
        unit.items[#unit.items + 1] = p:external()
    until p:peek().t == "eof"
    return unit
end

-- One statement (used for statements that the generator writes itself).
function Language.parse_statement(text)
    local p = newparser(text)
    local s = p:statement()
    if p:peek().t ~= "eof" then
        p:fail("the end of the statement")
    end
    return s
end

-- Writing trees back as GLSL text.
local writeexpr

function writeexpr(e)
    local k = e.k
    if k == "id" then
        return e.name
    elseif k == "num" then
        return e.text
    elseif k == "paren" then
        return "(" .. writeexpr(e.e) .. ")"
    elseif k == "call" then
        local args = {}
        for i, a in ipairs(e.args) do
            args[i] = writeexpr(a)
        end
        return writeexpr(e.fn) .. "(" .. table.concat(args, ", ") .. ")"
    elseif k == "field" then
        return writeexpr(e.obj) .. "." .. e.name
    elseif k == "index" then
        return writeexpr(e.obj) .. "[" .. writeexpr(e.idx) .. "]"
    elseif k == "post" then
        return writeexpr(e.e) .. e.op
    elseif k == "unary" then
        return e.op .. writeexpr(e.e)
    elseif k == "bin" then
        return writeexpr(e.l) .. " " .. e.op .. " " .. writeexpr(e.r)
    elseif k == "cond" then
        return writeexpr(e.c) .. " ? " .. writeexpr(e.a) .. " : " .. writeexpr(e.b)
    elseif k == "assign" then
        return writeexpr(e.l) .. " " .. e.op .. " " .. writeexpr(e.r)
    elseif k == "comma" then
        local items = {}
        for i, a in ipairs(e.items) do
            items[i] = writeexpr(a)
        end
        return table.concat(items, ", ")
    end
    error("Language: cannot write a node of kind " .. tostring(k), 0)
end
Language.write_expression = writeexpr

local writestmt

local function declaration(s)
    local vars = {}
    for i, v in ipairs(s.vars) do
        local t = v.name
        if v.size then
            t = t .. "[" .. writeexpr(v.size) .. "]"
        end
        if v.init then
            t = t .. " = " .. writeexpr(v.init)
        end
        vars[i] = t
    end
    return (s.qual and (s.qual .. " ") or "") .. s.type .. " " .. table.concat(vars, ", ") .. ";"
end

-- Appends the lines of statement s, indented by ind, to out.
function writestmt(s, out, ind)
    local k = s.k
    if k == "raw" then
        out[#out + 1] = ind .. s.text
    elseif k == "decl" then
        out[#out + 1] = ind .. declaration(s)
    elseif k == "expr" then
        out[#out + 1] = ind .. (s.e and writeexpr(s.e) or "") .. ";"
    elseif k == "block" then
        out[#out + 1] = ind .. "{"
        for _, c in ipairs(s.stmts) do
            writestmt(c, out, ind .. "\t")
        end
        out[#out + 1] = ind .. "}"
    elseif k == "if" then
        out[#out + 1] = ind .. "if(" .. writeexpr(s.c) .. ")"
        writestmt(s.t, out, ind .. (s.t.k == "block" and "" or "\t"))
        if s.f then
            out[#out + 1] = ind .. "else"
            writestmt(s.f, out, ind .. (s.f.k == "block" and "" or "\t"))
        end
    elseif k == "while" then
        out[#out + 1] = ind .. "while(" .. writeexpr(s.c) .. ")"
        writestmt(s.body, out, ind .. (s.body.k == "block" and "" or "\t"))
    elseif k == "do" then
        out[#out + 1] = ind .. "do"
        writestmt(s.body, out, ind .. (s.body.k == "block" and "" or "\t"))
        out[#out + 1] = ind .. "while(" .. writeexpr(s.c) .. ");"
    elseif k == "for" then
        local init = {}
        writestmt(s.init, init, "")
        out[#out + 1] = ind .. "for(" .. init[1] .. " " .. writeexpr(s.c) .. "; " .. writeexpr(s.step) .. ")"
        writestmt(s.body, out, ind .. (s.body.k == "block" and "" or "\t"))
    elseif k == "jump" then
        out[#out + 1] = ind .. s.kw .. (s.e and (" " .. writeexpr(s.e)) or "") .. ";"
    elseif k == "integ" then
        -- Integration statements never reach GLSL; written only for listings.
        out[#out + 1] = ind .. s.kw .. "(" .. (s.arg and writeexpr(s.arg) or "") .. ")"
        writestmt(s.body, out, ind .. (s.body.k == "block" and "" or "\t"))
    else
        error("Language: cannot write a statement of kind " .. tostring(k), 0)
    end
end

function Language.write_statements(stmts, ind)
    local out = {}
    for _, s in ipairs(stmts) do
        writestmt(s, out, ind or "")
    end
    return out
end

-- A deep copy of a tree, so that one parse serves several transformations.
function Language.copy(t)
    if type(t) ~= "table" then
        return t
    end
    local c = {}
    for key, v in pairs(t) do
        c[key] = Language.copy(v)
    end
    return c
end

return Language
