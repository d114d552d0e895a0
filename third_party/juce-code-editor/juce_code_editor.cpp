// The toolkit's code editor, its document and its tokenisers, compiled alone from the
// extra GUI module (the text editor window uses nothing else of it). Compiled with the
// toolkit's own settings as part of the toolkit's object library.
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_gui_extra/code_editor/juce_CodeDocument.cpp>
#include <juce_gui_extra/code_editor/juce_CodeEditorComponent.cpp>
#include <juce_gui_extra/code_editor/juce_CPlusPlusCodeTokeniser.cpp>
#include <juce_gui_extra/code_editor/juce_LuaCodeTokeniser.cpp>
#include <juce_gui_extra/code_editor/juce_XMLCodeTokeniser.cpp>
