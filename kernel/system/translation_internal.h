// What the translation files share: one parsed table entry list and the parsers of
// the two table forms.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ruv_translation {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Entries of a legacy table (pairs of double-quoted strings); false when the text
// ends inside a string (the entries before it are kept).
bool parse_legacy(const std::string &text, Entries &out);
// Entries of a CSV table: the first field, and the last non-empty field after it.
void parse_csv(const std::string &text, Entries &out);
// Whether the translation asks for exactly the English text's arguments, in order,
// and neither writes through %n.
bool same_conversions(const std::string &english, const std::string &translated);

}  // namespace ruv_translation
