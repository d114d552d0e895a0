-- Text templates: every "$name" (a letter or "_", then letters, digits or "_", optionally
-- followed by "{}") is replaced by the value of that key in a table. Keys the table lacks
-- are left as they stand.
local codetemplate = {}

function codetemplate.subst(text, values)
    return (text:gsub("%$([%a_][%w_]*)({?}?)", function(key, braces)
        local v = values[key]
        if v == nil then
            return "$" .. key .. braces
        end
        if braces ~= "" and braces ~= "{}" then
            return tostring(v) .. braces
        end
        return tostring(v)
    end))
end

-- Templates may be called directly: codetemplate(text, values).
setmetatable(codetemplate, {
    __call = function(_, text, values)
        return codetemplate.subst(text, values)
    end,
})

return codetemplate
