// The completion list under an object box being typed into: a window that never takes
// the keyboard focus, below the box's editor, listing the class names the typed text
// could become (and filling in the best one), or, once arguments or attributes are
// typed, the class's arguments and attributes with a description under them. The
// box's text field hands it the editor's keys and changes; the box answers the
// queries. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/components/hierarchicallistbox.h"
#include "editor/components/markup_component.h"
#include "patcher/view/components/textfield_component.h"
#include "ruv/core.h"
#include "ruv/newobj_info.h"

struct _hashtab;
struct _dictionary;

// One list of names with their kinds ("object", "patcher").
struct _ACQuery {
    std::vector<symbol *> names;
    std::vector<symbol *> kinds;
    long count() const { return static_cast<long>(names.size()); }
};

// The list, and under it the description of the row chosen (modes 1 and 2 only).
class RUV_API AutoCompletionContentComp : public juce::Component {
public:
    explicit AutoCompletionContentComp(juce::Component &list);
    ~AutoCompletionContentComp() override;
    void setDescriptionVisible(bool visible);
    bool getDescriptionVisible() const { return descriptionVisible_; }
    // Shown only while the description is visible: markup, whose "o" elements link to
    // the class they name.
    void setDescriptionText(const juce::String &text);
    // The text as it shows (without its markup).
    juce::String getDescriptionText() const { return description_.getLayout()->getText(); }
    const HypertextComponent *getDescriptionView() const { return description_.getLayout(); }
    void resized() override;
    void paint(juce::Graphics &g) override;

private:
    juce::Component &list_;
    MarkupComponent description_;
    hashtab *elements_ = nullptr;
    bool descriptionVisible_ = false;
};

class RUV_API AutoCompletionComponent : public juce::ResizableWindow,
                                        public HierarchicalListBoxModel,
                                        public juce::ComponentListener,
                                        public juce::Button::Listener,
                                        public TextfieldAutoCompletion {
public:
    AutoCompletionComponent(BoxComponent &box, TextfieldTextEditor &editor, object *completer,
                            int verticalOffset);
    ~AutoCompletionComponent() override;

    // TextfieldAutoCompletion
    void tryToComplete(bool autofill) override;
    void notifyKeyPressed(const juce::KeyPress &key) override;
    void notifyMouseDown() override;
    void notifyTextChanged() override;
    void textEditorTextChanged() override;
    int handleSpaceBar() override;
    juce::String getActualText() override { return {}; }
    bool listBoxVisible() override { return list_ != nullptr; }
    void removeListBox() override;

    // What the list shows.
    int getMode() const { return mode_; }
    HierarchicalListBox *getListBox() const { return list_.get(); }
    AutoCompletionContentComp *getContent() const { return content_.get(); }
    const _ACQuery &getTextCompletion() const { return textCompletion_; }
    const _ACQuery &getDescriptionsAndTags() const { return descriptionsTags_; }

    // The ranking of the names a query gave for the typed word: the exact match, then
    // names starting with the word that were typed before (most recent first), winners,
    // the other names starting with it, and the rest. Kinds move with their names.
    static void sort2(const char *typed, _ACQuery &list, struct _hashtab *history);
    // The winners from a "winners.json" dictionary: an object of objects with
    // "winners" and "losers" arrays of class names. False (and no winners) for
    // anything else.
    static bool setWinners(struct _dictionary *d);
    static void forgetWinners();
    static bool isWinner(symbol *name);
    // The size a user last gave a popup (0 x 0 for none), shared by every popup.
    static juce::Point<int> getRememberedSize();
    static void forgetRememberedSize();

    // juce::ResizableWindow
    int getDesktopWindowStyleFlags() const override;
    juce::BorderSize<int> getBorderThickness() override;
    void resized() override;
    void paint(juce::Graphics &g) override;

    // juce::ComponentListener (the editor's window)
    void componentMovedOrResized(juce::Component &c, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted(juce::Component &c) override;
    void buttonClicked(juce::Button *b) override;

    // HierarchicalListBoxModel
    int getNumSections() override;
    void *getSectionAtIndex(int index) override;
    bool isSectionOpen(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    bool sectionShowsAll(void *) override { return true; }
    void sectionSetShowsAll(void *, bool) override {}
    bool isSectionHeaderVisible(void *) override { return mode_ != 0; }
    bool getSectionHeaderShowItemCount(void *) override { return mode_ == 0; }
    int getSectionDefaultShowingItemCount(void *) override { return mode_ == 0 ? 5 : 0; }
    int getNumRowsForSection(void *section) override;
    juce::String getSectionHeaderName(void *section) override;
    void getSectionItem(void *section, int row, juce::Image &icon, juce::Image *second, juce::String &text,
                        juce::String &detail) override;
    void sectionItemClicked(void *section, int row, const juce::MouseEvent &e) override;
    void sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &e) override;
    void topWasSelected() override;
    bool getTopIsSelectable() override { return mode_ == 0; }
    bool getSelectionIsCircular() override { return true; }
    int getRowHeight() override { return 20; }
    void paintBackground(juce::Graphics &g, int x, int y, int w, int h) override;
    juce::Colour getSectionItemTextColour(void *, int, bool) override;
    juce::Colour getSectionItemBackgroundColour(void *section, int row, bool selected) override;
    bool paintSectionHeader(void *section, juce::Graphics &g, int w, int h, bool selected) override;

private:
    juce::String editorText() const;
    long caretBytes() const;
    void names(const juce::String &text);
    int autofill();
    int nameAutocomplete(symbol *name, bool caretFlag, bool wholeName);
    void autocomplete(const juce::String &text);
    void autocompleteWithSelectedRow();
    void argumentsAttributes(const juce::String &text, int previousMode, bool attributes);
    void argumentsAttributesAutocompleteWithSelectedRow(void *section, int row);
    void argumentsAttributesAutocomplete(const juce::String &text);
    void jumpToEnd();
    void setEditorText(const juce::String &text);
    void setDescription(const juce::String &text);
    void freeInfo();
    void updateListBox(const juce::String &text, bool show);
    void showListBox();
    void updateComponentBounds();
    void adjustWindowPosition();
    void watchWindow();
    t_jnewobj_attrinfo *matchingAttribute(int row) const;
    std::string nameDetail(symbol *name, symbol *kind, juce::Image *icon) const;

    juce::Component::SafePointer<TextfieldTextEditor> editor_;
    object *completer_;
    int verticalOffset_;
    std::unique_ptr<HierarchicalListBox> list_;
    std::unique_ptr<AutoCompletionContentComp> content_;
    juce::TextButton done_{"Done"};
    juce::Font font_;
    int mode_ = 0;
    juce::String lastTyped_;
    _ACQuery textCompletion_, descriptionsTags_;
    int bestItem_ = -1;
    std::string infoClass_;
    bool infoPresent_ = false;
    long argCount_ = 0, attrCount_ = 0;
    t_jnewobj_arginfo *args_ = nullptr;
    t_jnewobj_attrinfo *attrs_ = nullptr;
    std::string attrPrefix_;
    int attrMatches_ = 0;
    bool ownChange_ = false, highlighted_ = false, deletion_ = false, spaceAccepts_ = false,
         doesNotStart_ = false;
    int editorHeight_ = 0;
    bool placing_ = false;
    juce::Component::SafePointer<juce::Component> watchedWindow_;
    juce::Point<int> watchedPosition_;
};
