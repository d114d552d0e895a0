// The bottom of the clipboard: text kept in the process when there is no display
// (its change number moves on every write, so copy and paste work headless), the X
// CLIPBOARD selection for texts and PNG images when the application runs with one,
// and the nesting depth of the patcher editor's paste contexts. Main thread only.
#include "ruv/systemclip.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/jgraphics/image_surface_internal.h"
#include "graphics/jgraphics/xselection.h"
#include "ruv/post.h"

namespace {

std::string g_text;       // the in-process store
long g_writes = 0;        // writes through this layer
long g_contextdepth = 0;  // nested paste contexts
const systemclip_backend *g_backend = nullptr;
long g_numberoffset = 0;  // added to the source's own change numbers (see setbackend)

// The X selection needs a display and the toolkit's message loop, which serves other
// programs' requests while we own it.
bool use_selection()
{
    const char *display = std::getenv("DISPLAY");
    return display && *display && juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
           juce::MessageManager::getInstance()->isThisTheMessageThread() && xselection_available();
}

ruv_handle handle_of(const char *text, size_t length)
{
    ruv_handle h = sysmem_newhandle(static_cast<long>(length + 1));
    if (!h) return nullptr;
    if (length) std::memcpy(*h, text, length);
    (*h)[length] = 0;
    return h;
}

ruv_handle read_text()
{
    if (g_backend && g_backend->gettext) return g_backend->gettext();
    if (use_selection()) {
        const std::string text = xselection_read("UTF8_STRING").value_or(std::string());
        return handle_of(text.data(), text.size());
    }
    return handle_of(g_text.data(), g_text.size());
}

}  // namespace

long systemclip_gettext(long *length, ruv_handle handle)
{
    ruv_handle text = read_text();
    const long n = text ? static_cast<long>(std::strlen(*text)) : 0;
    if (length) *length = n;
    long result = -1;
    if (handle && sysmem_resizehandle(handle, n + 1) == 0) {
        if (n) std::memcpy(*handle, *text, static_cast<size_t>(n));
        (*handle)[n] = 0;
        result = 0;
    }
    if (text) sysmem_freehandle(text);
    return result;
}

long systemclip_puttext(const char *text, long length)
{
    return systemclip_puttext_open(text, length);
}

long systemclip_puttext_open(const char *text, long length)
{
    const std::string value =
        text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
    ++g_writes;
    if (g_backend && g_backend->puttext) {
        g_backend->puttext(value.data(), static_cast<long>(value.size()));
    } else if (use_selection()) {
        if (!xselection_puttext(value)) error("clipboard: the text could not be put on the system clipboard");
    } else {
        g_text = value;
    }
    return 0;
}

long systemclip_getimage(struct _jsurface **out)
{
    if (out) *out = nullptr;
    if (g_backend && g_backend->getimage) return g_backend->getimage(out);
    // The in-process store keeps text only.
    if (!use_selection()) return -1;
    if (!out) return xselection_offers("image/png") ? 0 : -1;
    const std::optional<std::string> png = xselection_read("image/png");
    if (!png || png->empty()) return -1;
    juce::MemoryInputStream in(png->data(), png->size(), false);
    juce::PNGImageFormat format;
    const juce::Image image = format.decodeImage(in);
    if (!image.isValid()) return -1;
    *out = jgraphics_image_surface_create_from_juce_image(image);
    return *out ? 0 : -1;
}

long systemclip_clear(void)
{
    return -1;
}

namespace {

// The change number of the clipboard in use, counted by that clipboard alone.
long source_changenumber()
{
    if (g_backend && g_backend->changenumber) return g_backend->changenumber();
    // Other programs' copies change the selection's owner.
    if (use_selection()) return g_writes + xselection_foreignchanges();
    return g_writes;
}

}  // namespace

long systemclip_changenumber(void)
{
    return source_changenumber() + g_numberoffset;
}

long systemclip_privatechangenumber(void)
{
    return 0;
}

void systemclip_beginpatchercontext(void)
{
    ++g_contextdepth;
}

void systemclip_endpatchercontext(void)
{
    if (g_contextdepth > 0) --g_contextdepth;
}

long systemclip_patchercontextdepth(void)
{
    return g_contextdepth;
}

void systemclip_setbackend(const systemclip_backend *backend)
{
    const long before = systemclip_changenumber();
    g_backend = backend;
    // Each clipboard counts its own changes, so the new one's count could equal a
    // number that an answer about the old one's content was kept against: numbering
    // goes on from the old clipboard's last number instead.
    g_numberoffset = before + 1 - source_changenumber();
}
