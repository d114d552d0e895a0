// Single-quoted SQL literals and LIKE pattern bodies.
#include "browser/db/sql_literal.h"

namespace ruv_db {

// Both functions build a copy in one pass with escape characters added; a pattern goes through
// like_body first, then sql_literal.
std::string sql_literal(std::string_view value)
{
    std::string out;
    out.reserve(value.size() + 2);
    out += '\'';
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string like_body(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // So 5%_a becomes 5\%\_a, two characters longer.
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace ruv_db
