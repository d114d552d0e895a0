// The host palette: the 42 named interface colours and their defaults, by position
// and by name, as colours and as the texts the parameter layer hands out.
#include "graphics/colour/host_palette.h"

#include <cstring>
#include <mutex>

#include "ruv/parameter.h"
#include "ruv/symbol.h"

namespace {

struct PaletteEntry {
    const char *name;
    int red, green, blue;
};

constexpr PaletteEntry kPalette[] = {
    {"surface_bg", 135, 135, 135},
    {"control_bg", 165, 165, 165},
    {"control_text_bg", 195, 195, 195},
    {"control_fg", 0, 0, 0},
    {"control_fg_on", 0, 0, 0},
    {"control_fg_off", 0, 0, 0},
    {"control_selection", 255, 181, 50},
    {"control_zombie", 195, 195, 195},
    {"value_arc", 109, 215, 255},
    {"value_bar", 109, 215, 255},
    {"active_automation", 255, 88, 76},
    {"inactive_automation", 200, 200, 200},
    {"macro_assigned", 0, 218, 72},
    {"contrast_frame", 80, 80, 80},
    {"key_assignment", 255, 100, 0},
    {"midi_assignment", 64, 52, 239},
    {"macro_assignment", 0, 218, 72},
    {"assignment_text_bg", 165, 165, 165},
    {"control_fg_zombie", 105, 105, 105},
    {"value_arc_zombie", 195, 195, 195},
    {"numbox_triangle", 109, 215, 255},
    {"macro_title", 165, 165, 165},
    {"selection", 199, 237, 255},
    {"led_bg", 90, 90, 90},
    {"meter_bg", 40, 40, 40},
    {"surface_frame", 90, 90, 90},
    {"control_fg_off_zombie", 90, 90, 90},
    {"control_fg_on_zombie", 90, 90, 90},
    {"focus_frame", 80, 80, 80},
    {"dial_triangle", 40, 40, 40},
    {"dial_fg", 40, 40, 40},
    {"dial_needle", 40, 40, 40},
    {"dial_fg_zombie", 105, 105, 105},
    {"dial_needle_zombie", 105, 105, 105},
    {"control_text_zombie", 90, 90, 90},
    {"control_text_selection", 0, 0, 0},
    {"control_fill_handle", 165, 165, 165},
    {"lcd_bg", 40, 40, 40},
    {"lcd_frame", 80, 80, 80},
    {"lcd_control_fg", 255, 181, 50},
    {"lcd_control_fg_alt", 109, 215, 255},
    {"lcd_control_fg_zombie", 140, 140, 140},
};
constexpr long kCount = static_cast<long>(sizeof kPalette / sizeof *kPalette);
static_assert(kCount == 42);

}  // namespace

long host_palette_count()
{
    return kCount;
}

const char *host_palette_name(long index)
{
    return kPalette[index].name;
}

jrgba host_palette_rgba(long index)
{
    const PaletteEntry &e = kPalette[index];
    return {e.red / 255.0, e.green / 255.0, e.blue / 255.0, 1.0};
}

namespace {

// n / 255 with six decimals, as "%0.6f" prints the double nearest to it: the double
// lies within far less than a millionth's half of n / 255, which itself never lies
// halfway between two millionths (255 is odd), so both round to the same digits.
char *write_component(char *at, int n)
{
    unsigned micro = (static_cast<unsigned>(n) * 2000000u + 255u) / 510u;
    *at++ = static_cast<char>('0' + micro / 1000000u);
    *at++ = '.';
    micro %= 1000000u;
    for (unsigned unit = 100000u; unit; unit /= 10u) {
        *at++ = static_cast<char>('0' + micro / unit);
        micro %= unit;
    }
    return at;
}

}  // namespace

// The entry texts ("%0.6f %0.6f %0.6f %0.6f" of the RGBA), written once, by integer
// arithmetic on the components' numbers of 255ths, which is also the same in every
// locale, rather than by the formatted print of four numbers an entry.
const char *host_palette_text(long index)
{
    static char texts[kCount][64];
    static std::once_flag once;
    std::call_once(once, [] {
        for (long i = 0; i < kCount; ++i) {
            const PaletteEntry &e = kPalette[i];
            char *at = texts[i];
            for (int n : {e.red, e.green, e.blue, 255}) {
                if (at != texts[i]) *at++ = ' ';
                at = write_component(at, n);
            }
            *at = 0;
        }
    });
    return texts[index];
}

long host_palette_index(symbol *name)
{
    if (!name) return -1;
    for (long i = 0; i < kCount; ++i)
        if (std::strcmp(kPalette[i].name, name->name) == 0) return i;
    return -1;
}

long vell_default_color_count()
{
    return kCount;
}

symbol *vell_default_color_symbol(long index)
{
    return index >= 0 && index < kCount ? gensym(kPalette[index].name) : gensym("");
}

const char *vell_default_color_rgbastring(long index)
{
    return index >= 0 && index < kCount ? host_palette_text(index) : "";
}

void vell_default_color_rgba(jrgba *result, long index)
{
    if (!result) return;
    *result = index >= 0 && index < kCount ? host_palette_rgba(index) : jrgba{0, 0, 0, 0};
}
