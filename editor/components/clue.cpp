// The texts of the clue window (see clue.h). Main thread only.
#include "editor/components/clue.h"

#include <string>

namespace {

std::string g_headline, g_text;
bool g_user = false;

}  // namespace

void jclue_writetext(long kind, const char *headline, const char *text)
{
    if (kind >= 0) g_user = kind == 1;
    g_headline = headline ? headline : "";
    g_text = text ? text : "";
}

void jclue_clear(void)
{
    jclue_writetext(-1, "", "");
}

const std::string &jclue_lastheadline()
{
    return g_headline;
}

const std::string &jclue_lasttext()
{
    return g_text;
}

bool jclue_lastisusertext()
{
    return g_user;
}
