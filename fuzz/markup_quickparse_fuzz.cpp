// Fuzz target of the quick markup reader against the XML parser: any bytes, wrapped in
// the element the markup layout wraps its texts in. Whatever the quick reader reads
// whole, the XML parser must read too, and both must report the same elements,
// attributes and character data in the same order; a text it declines is the parser's.
#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/components/markup_quickparse.h"

namespace {

// What a reader reports, with adjacent character data joined (either may split it).
struct Events {
    std::vector<std::string> list;
    std::string text;
    void flush()
    {
        if (!text.empty()) list.push_back("C" + text);
        text.clear();
    }
};

void on_start(void *data, const char *name, const char **attributes)
{
    auto *e = static_cast<Events *>(data);
    e->flush();
    std::string line = std::string("S") + name;
    for (const char **a = attributes; a && *a; a += 2) line.append(" ").append(a[0]).append("=").append(a[1]);
    e->list.push_back(line);
}

void on_end(void *data, const char *name)
{
    auto *e = static_cast<Events *>(data);
    e->flush();
    e->list.push_back(std::string("E") + name);
}

void on_chars(void *data, const char *text, int length)
{
    static_cast<Events *>(data)->text.append(text, static_cast<size_t>(length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text =
        "<foo>" + std::string(reinterpret_cast<const char *>(data), size) + "</foo>";
    MarkupQuickScratch scratch;
    const bool checked = markup_quickparse(text.data(), text.size(), nullptr, nullptr, nullptr, nullptr, scratch);
    Events quick;
    const bool read = markup_quickparse(text.data(), text.size(), &quick, on_start, on_end, on_chars, scratch);
    // The check alone and the reading agree on what is declined.
    if (checked != read) abort();
    if (!read) return 0;
    quick.flush();

    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return 0;
    Events xml;
    XML_SetUserData(parser, &xml);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_chars);
    const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    xml.flush();
    if (!parsed || quick.list != xml.list) abort();
    return 0;
}
