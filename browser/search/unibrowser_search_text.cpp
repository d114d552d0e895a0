// Text helpers of the search module. Every value that enters SQL goes through
// sql_literal or escape_forlike, so no text from outside ends a literal early.
#include "browser/search/unibrowser_search_text.h"

#include <cctype>

namespace searchtext {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void trim(std::string &text)
{
    size_t b = 0, e = text.size();
    while (b < e && is_space(text[b])) ++b;
    while (e > b && is_space(text[e - 1])) --e;
    text = text.substr(b, e - b);
}

std::string escape_forlike(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // "\" before the wildcards; the escape character and the literal's quotation
        // mark doubled.
        if (c == '_' || c == '%')
            out += '\\';
        else if (c == '\\' || c == '\'')
            out += c;
        out += c;
    }
    return out;
}

const char *escape_suffix(std::string_view escaped)
{
    // A doubled backslash is an escaped backslash: without ESCAPE it would match two.
    return escaped.find_first_of("_%\\") != std::string_view::npos ? " ESCAPE '\\' " : " ";
}

void unquote(std::string &text)
{
    if (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.erase(0, 1);
    if (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.pop_back();
}

std::vector<std::string> split(std::string_view text, std::string_view delimiter)
{
    std::vector<std::string> pieces;
    if (delimiter.empty()) {
        if (!text.empty()) pieces.emplace_back(text);
        return pieces;
    }
    size_t start = 0;
    while (start <= text.size()) {
        const size_t at = text.find(delimiter, start);
        const size_t end = at == std::string_view::npos ? text.size() : at;
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        if (at == std::string_view::npos) break;
        start = at + delimiter.size();
    }
    return pieces;
}

void tolower(std::string &text)
{
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace searchtext
