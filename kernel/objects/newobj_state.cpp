// State the object box shares with object allocation while it makes a box's object.
#include "ruv/object.h"

char g_jnewobj_fresh_poundb = 0;
