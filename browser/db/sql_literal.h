// SQL text from values: the one place that turns a value into a single-quoted literal
// (its single quotation marks doubled) and a plain text into a LIKE pattern that
// matches only itself under ESCAPE '\'.
#pragma once

#include <string>
#include <string_view>

#include "ruv/core.h"

namespace ruv_db {

// 'value' with every ' doubled.
RUV_API std::string sql_literal(std::string_view value);
// The text with "\", "%" and "_" each preceded by "\" (for LIKE ... ESCAPE '\').
RUV_API std::string like_escaped(std::string_view text);

}  // namespace ruv_db
