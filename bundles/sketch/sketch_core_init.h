// The private GL core's class registration (sketch_core_init.cpp).
#pragma once

// Registers the core's classes in the engine once; 0, or the first failure's status.
long sketch_core_register(void);
