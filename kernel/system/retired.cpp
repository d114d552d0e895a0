// Entry points of retired services, kept so that old bundles still bind: they do
// nothing, answer that the service is absent, or say that they are not supported.
#include "ruv/sysservices.h"

extern "C" {
// Being weak, this reference is null when nothing defines the function, so libruv still loads and
// movecursor has to test it first.
__attribute__((weak)) void jmouse_setposition_global(double x, double y);
}

void plug_setloopfun(void *)
{
    bug("plug_setloopfun: no longer supported in ruv 5.");
}

void CopyFromGWorld(void)
{
    bug("CopyFromGWorld: not supported on 64 bit build of ruv");
}

void GWorldFromPict(void)
{
    bug("GWorldFromPict: no longer supported");
}

void drawstr(const char *)
{
    bug("drawstr: no longer supported");
}

void ruvupdatechecker_init(void) {}

void ruvupdatechecker_startcheck(void) {}

void *ruvupdatechecker_new(void)
{
    return nullptr;
}

void wind_setcursor(short type)
{
    static const char *const kinds[] = {"arrowcursor",   "waitcursor",    "editcursor",  "handcursor",
                                        "crosscursor",   "pencilcursor",  "blankcursor", "fourgrowcursor",
                                        "twogrowcursor", "diaggrowcursor"};
    // Types count from 1, so 3 reports "editcursor"; values outside 1 to 10 are ignored, which
    // also keeps the index inside the table.
    if (type >= 1 && type <= 10) bug("%s: not supported", kinds[type - 1]);
}

void movecursor(long point)
{
    // The point holds x in bits 16 to 31 and y in the low 16 bits, both signed: 0x0064FFF6 gives x
    // = 100 and y = -10. Without the int16_t casts, y would be 65526.
    const auto x = static_cast<int16_t>((point >> 16) & 0xffff);
    const auto y = static_cast<int16_t>(point & 0xffff);
    if (jmouse_setposition_global) jmouse_setposition_global(x, y);
}

void *ed_new(object *)
{
    error("ed_new: no longer supported");
    // Callers get null here, and the other ed_ functions ignore their pointer, so passing that
    // null on is harmless.
    return nullptr;
}

void ed_settext(void *, const char *)
{
    error("ed_settext: no longer supported");
}

void ed_vis(void *)
{
    error("ed_vis: no longer supported");
}

long ruv_cef_isavailable(void)
{
    return 0;
}

long ruv_cef_startup(void)
{
    return -1;
}

long ruv_cef_shutdown(void)
{
    return 0;
}

void cweb_getproxyurlfromfile(void) {}
