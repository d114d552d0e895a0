// SQL text from values: the one place that turns a value into a single-quoted literal
// (its single quotation marks doubled) or into the body of a LIKE pattern.
#pragma once

#include <string>
#include <string_view>

namespace ruv_db {

// 'value' with every ' doubled.
std::string sql_literal(std::string_view value);
// The text as the body of a LIKE pattern that ends in ESCAPE '\': "%", "_" and "\"
// stand for themselves (quotes are left to sql_literal).
std::string like_body(std::string_view text);

}  // namespace ruv_db
