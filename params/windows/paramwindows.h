// The makers of the parameter tool windows' classes, which `paramwindows_initclass`
// leaves to run when a window of their kind is first asked for; each runs once.
#pragma once

void param_hub_window_init();
void param_banks_window_init();
void param_map_window_init();
