// SQL text from values: the one place that turns a value into a single-quoted literal
// (its single quotation marks doubled).
#pragma once

#include <string>
#include <string_view>

namespace ruv_db {

// 'value' with every ' doubled.
std::string sql_literal(std::string_view value);

}  // namespace ruv_db
