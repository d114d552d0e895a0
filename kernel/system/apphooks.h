// What the kernel's services ask of the application above them: its object, its
// command line, whether it is quitting, the overdrive lock the message debugger holds,
// showing an object in its patcher and showing the overdrive state in its menu. The
// application installs its answers as the library loads; until then each answer is
// "none" and each request does nothing.
#pragma once

#include "ruv/core.h"

struct AppHooks {
    object *(*appobject)();
    const char *(*commandline)();
    char (*quitting)();
    void (*lockoverdrive)(long lock);  // nonzero holds overdrive on, zero lets it go
    void (*reveal)(object *obj);
    void (*overdrive_changed)(char on);  // the state shown by the Overdrive menu item
};

// Installs the table, which must outlive every call; null takes it away again.
RUV_API void apphooks_set(const AppHooks *hooks);

object *apphooks_appobject();
const char *apphooks_commandline();
bool apphooks_quitting();
void apphooks_lockoverdrive(bool lock);
void apphooks_reveal(object *obj);
void apphooks_overdrivechanged(char on);
