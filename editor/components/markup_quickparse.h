// A quick reader for the plain kind of markup document: elements with quoted
// attributes, character data in ASCII or well-formed UTF-8, the five named entity
// references and character references, all well-formed. It calls handlers shaped
// like the XML parser's, with the names, attributes and character data the parser
// would report (character data may come in other pieces; the text is the same, line
// ends made line feeds). Anything else - comments, CDATA, declarations, white space
// other than spaces inside attribute values, names outside ASCII letters, digits, "_",
// "-" and ".", or a document that is not well-formed - is declined when it is met: the
// handlers may have been called for what came before it, and the document is then to
// be read by the XML parser.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "ruv/core.h"

struct MarkupQuickScratch {
    std::vector<std::pair<size_t, size_t>> spans;  // one tag's attribute names and values in the text
    std::string names;                             // the tag's name, attribute names and values
    std::vector<size_t> offsets;                   // where each of them starts in names
    std::vector<const char *> attributes;          // as the start handler takes them
    std::vector<std::pair<size_t, size_t>> open;   // open elements' names: offset and length
};

using MarkupStartHandler = void (*)(void *data, const char *name, const char **attributes);
using MarkupEndHandler = void (*)(void *data, const char *name);
using MarkupCharHandler = void (*)(void *data, const char *text, int length);

// Answers true when the whole document was read, false when it was declined. Null
// handlers are not called: the document is only checked.
RUV_API bool markup_quickparse(const char *text, size_t length, void *data, MarkupStartHandler start,
                               MarkupEndHandler end, MarkupCharHandler chars, MarkupQuickScratch &scratch);
