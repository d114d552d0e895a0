// The classes of the parameter tool windows, registered together by
// `paramwindows_initclass`.
#pragma once

void param_hub_window_init();
void param_banks_window_init();
void param_map_window_init();
