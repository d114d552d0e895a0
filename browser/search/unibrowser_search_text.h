// Text helpers the search module shares: trimming, LIKE escaping, unquoting, splitting
// and lower-casing. Values become SQL literals through ruv_db::sql_literal alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ruv/core.h"

namespace searchtext {

// Removes leading and trailing white space in place.
RUV_API void trim(std::string &text);
// A copy fit for a single-quoted LIKE pattern with the escape character "\".
RUV_API std::string escape_forlike(std::string_view text);
// The escape suffix a LIKE pattern of that escaped text needs: " ESCAPE '\' " when it
// holds an escaped character, else one blank.
RUV_API const char *escape_suffix(std::string_view escaped);
// Removes one leading and one trailing quotation mark (double or single).
RUV_API void unquote(std::string &text);
// The non-empty pieces between the delimiters; an empty delimiter gives the whole text.
RUV_API std::vector<std::string> split(std::string_view text, std::string_view delimiter);
// Lower-cases in place by the current locale.
RUV_API void tolower(std::string &text);
// True for the white space the search language skips.
RUV_API bool is_space(char c);

}  // namespace searchtext
