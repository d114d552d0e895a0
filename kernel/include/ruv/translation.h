// Translations: the chosen language's text tables, loaded at start-up into one table
// that every user-visible text passes through, and the translated folders put on
// the search path in place of the English ones.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// The current name while no translation is chosen.
#define TRANSLATION_ENGLISH "English (en)"
// The preference file written when the language changes.
#define TRANSLATION_PREFFILE "translation2.ruvpref"

// The symbol of the text, translated when a translation is active.
RUV_API symbol *gensym_tr(const char *text);
// The table's translation of the symbol, or the symbol itself.
RUV_API symbol *symbol_tr(symbol *s);
// The translated text when a translation has it, else `text` itself.
RUV_API const char *str_tr(const char *text);
// sprintf with the format translated first. A translated format always asks for the
// same arguments as the English one: tables whose entries differ are not kept.
RUV_API int sprintf_tr(char *buffer, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The name in double quotes when it holds a space and is not quoted yet, else the
// name itself; the quoted form is kept until the next call.
RUV_API const char *mayquote(const char *name);
// 0 and the translated interfaces folder when the active translation has the file;
// otherwise the result of looking up "interfaces" on the search path.
RUV_API short translation_getinterfacepath(const char *filename, short *path);

RUV_API void translation_init(void);
RUV_API void translation_initpaths(void);
RUV_API void translation_initpreferences(void);
// The system's first preferred language code and its name, in new blocks the caller
// frees; none when the system says nothing.
RUV_API void translation_getpreferredlanguage(char **code, char **name);
// Records the choice (the empty symbol or "en": English) for the next start.
RUV_API long translation_set(symbol *name);
// Shutdown: frees what start-up made.
void translation_shutdown(void);

RUV_END_C
