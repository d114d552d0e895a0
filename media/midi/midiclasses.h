// Registration of the MIDI box classes: the inputs and outputs bound to ports and the
// formatting and parsing objects. The built-in class registration calls them in its
// order; a second call of any of them does nothing.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C
RUV_API void bendin_initclass(void);
RUV_API void bendout_initclass(void);
RUV_API void ctlin_initclass(void);
RUV_API void ctlout_initclass(void);
RUV_API void midiformat_initclass(void);
RUV_API void midiin_initclass(void);
RUV_API void notein_initclass(void);
RUV_API void noteout_initclass(void);
RUV_API void midiparse_initclass(void);
RUV_API void midiout_initclass(void);
RUV_API void pgmin_initclass(void);
RUV_API void pgmout_initclass(void);
RUV_API void polyin_initclass(void);
RUV_API void polyout_initclass(void);
RUV_API void rtin_initclass(void);
RUV_API void sysexin_initclass(void);
RUV_API void touchin_initclass(void);
RUV_API void touchout_initclass(void);
RUV_END_C
