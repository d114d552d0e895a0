// Version comparison of two version texts, older-first.
#include "ruv/path.h"
#include "ruv/strutils.h"

long versioncmp(const char *a, const char *b)
{
    semver va{}, vb{};
    if (semver_parse(a, &va) != 0 || semver_parse(b, &vb) != 0) return 0;
    // semver_compare answers 1 when a is newer; this answers 1 when a is older.
    return -(long)semver_compare(&va, &vb);
}
