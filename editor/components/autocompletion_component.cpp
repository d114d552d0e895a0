// The completion list of an object box being typed into: the queries to the box, the
// ranking of names, the inline completion in the editor, the keys the text field hands
// on, and the window below the editor.
#include "editor/components/autocompletion_component.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/lookandfeel.h"
#include "patcher/view/components/box_component.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/hashtab.h"
#include "ruv/jcolor.h"
#include "ruv/json.h"
#include "ruv/markup.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

symbol *S(const char *text)
{
    return gensym(text);
}

// Shared by every popup.
struct Shared {
    // Indexed by section_index, so the flags keep the order of its cases. They outlive a popup: a
    // section closed in one is still closed in the next.
    bool open[4] = {true, true, true, true};
    // Size of the content without the window border. Both zero means that no size is remembered
    // and updateComponentBounds picks a default.
    int windowHSize = 0, windowVSize = 0;
    bool winnersRead = false;
    std::unordered_set<symbol *> winners, losers;
};

Shared &shared()
{
    static Shared s;
    return s;
}

symbol *section_text()
{
    // Sections are told apart by the address of an interned symbol: gensym gives the same pointer
    // for the same text, so the == tests in section_index and in the model methods can compare
    // pointers.
    return S("text_completion");
}
symbol *section_tags()
{
    return S("descriptions_tags");
}
symbol *section_args()
{
    return S("arguments");
}
symbol *section_attrs()
{
    return S("attributes");
}

int section_index(void *section)
{
    if (section == section_text()) return 0;
    if (section == section_tags()) return 1;
    if (section == section_args()) return 2;
    if (section == section_attrs()) return 3;
    return -1;
}

juce::Colour named(const char *name, juce::Colour fallback)
{
    // Starts as the fallback, so that is what the caller gets when the lookup leaves c alone.
    juce::Colour c = fallback;
    jcolor_getjucecolor(S(name), c);
    return c;
}

bool starts_with_nocase(const char *name, const char *prefix)
{
    // Compares byte by byte. An empty prefix matches every name, which keeps all named attributes
    // listed while no attribute name is typed. A name shorter than the prefix fails at its
    // terminating zero, so "cyc" does not match the prefix "cycle".
    for (; *prefix; ++name, ++prefix)
        if (!*name || juce::CharacterFunctions::toLowerCase(
                          static_cast<juce::juce_wchar>(static_cast<unsigned char>(*name))) !=
                          juce::CharacterFunctions::toLowerCase(
                              static_cast<juce::juce_wchar>(static_cast<unsigned char>(*prefix))))
            return false;
    return true;
}

bool equal_nocase(const char *a, const char *b)
{
    return juce::CharPointer_UTF8(a).compareIgnoreCase(juce::CharPointer_UTF8(b)) == 0;
}

std::string first_word(const juce::String &text)
{
    // Leading blanks are dropped and only a space ends the word: "  cycle~ 440" gives "cycle~",
    // and text made of blanks alone gives an empty string.
    const juce::String t = text.trimStart();
    const int space = t.indexOfChar(' ');
    return (space < 0 ? t : t.substring(0, space)).toStdString();
}

void free_query_answer(symbol **names, symbol **kinds, hashtab *history)
{
    // Only the arrays are freed. The symbols in them are interned and stay valid, so the lists
    // filled from these arrays can keep the pointers.
    if (names) sysmem_freeptr(names);
    if (kinds) sysmem_freeptr(kinds);
    if (history) object_free(history);
}

void read_winners_file()
{
    Shared &s = shared();
    // Only a successful setWinners sets the flag, so as long as the file can't be found or read,
    // each new popup tries again.
    if (s.winnersRead) return;
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) != 0 || !folder) return;
    dictionary *d = nullptr;
    if (dictionary_read("winners.json", folder, &d) != 0 || !d) return;
    if (!AutoCompletionComponent::setWinners(d))
        cpost("winners.json: not an object of objects, no winners\n");
    // setWinners keeps symbols and not the dictionary, so it can be freed whatever the result was.
    object_free(d);
}

[[maybe_unused]] const bool g_maker_installed = [] {
    // Installed during static initialization. The maker returns a bare new object, so deleting it
    // falls to the caller.
    textfield_set_autocompletion_maker([](BoxComponent &box, TextfieldTextEditor &editor, object *completer,
                                          int offset) -> TextfieldAutoCompletion * {
        return new AutoCompletionComponent(box, editor, completer, offset);
    });
    return true;
}();

}  // namespace

// ---- the content ----

AutoCompletionContentComp::AutoCompletionContentComp(juce::Component &list)
    : list_(list), description_(nullptr, true)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    addAndMakeVisible(list_);
    addChildComponent(description_);
    description_.setWantsKeyboardFocus(false);
    description_.setMouseClickGrabsKeyboardFocus(false);
    description_.setBorderSize(5);
    description_.setBackgroundColor(named("toolbar_background_active", juce::Colours::lightgrey));
    // An "o" element names a class: it shows as an underlined link to that class.
    elements_ = hashtab_new(0);
    hashtab_store_safe(elements_, S("o"), element_new(S("o"), S("object %s"), 1, 0, 0, 1, nullptr));
}

AutoCompletionContentComp::~AutoCompletionContentComp()
{
    void *o = nullptr;
    // The element has to be freed while the table still leads to it; after hashtab_chuck its
    // pointer is out of reach.
    if (hashtab_lookup(elements_, S("o"), &o) == RUV_ERR_NONE) sysmem_freeptr(o);
    hashtab_chuck(elements_);
}

void AutoCompletionContentComp::setDescriptionVisible(bool visible)
{
    descriptionVisible_ = visible;
    description_.setVisible(visible);
    if (!visible) description_.getLayout()->clear();
    // The component keeps its size while the split between list and description changes. JUCE
    // calls resized by itself only for a new size, so it is called by hand.
    resized();
    repaint();
}

void AutoCompletionContentComp::setDescriptionText(const juce::String &text)
{
    // Text given while the description is hidden is dropped and not kept for later, so the
    // description calls made in name mode change nothing on screen.
    if (!descriptionVisible_) return;
    layout_initclass();
    object *layout = static_cast<object *>(object_new(S("nobox"), S("layout")));
    if (!layout) return;
    jrgba ink = {0, 0, 0, 1}, link = {0, 0, 1, 1};
    jcolor_getcolor(S("toolbar_enabled_off"), &ink, nullptr);
    jcolor_getcolor(S("iceice"), &link, nullptr);
    object_method(layout, S("setcomponent"), &description_);
    object_method(layout, S("setinitialfont"), preferences_getsystemfontname(), 11L, &ink);
    object_method(layout, S("setlinkstyle"), 1L, 1L, &link);
    object_method(layout, S("initparsing"), text.toRawUTF8(), elements_);
    object_method(layout, S("parse"));
    object_free(layout);
    description_.resized();
    description_.repaint();
}

void AutoCompletionContentComp::resized()
{
    if (descriptionVisible_) {
        // At height 210 the list takes rows 0 to 149 and the description 151 to 209. Row 150 is a
        // one-pixel gap, which paint covers with its 60-pixel strip. Below 60 pixels the list
        // height is held at 0 and does not go negative.
        list_.setBounds(0, 0, getWidth(), std::max(0, getHeight() - 60));
        description_.setBounds(0, getHeight() - 59, getWidth(), 59);
    } else {
        list_.setBounds(getLocalBounds());
    }
}

void AutoCompletionContentComp::paint(juce::Graphics &g)
{
    if (!descriptionVisible_) return;
    g.setColour(named("toolbar_background_active", juce::Colours::lightgrey));
    if (getHeight() <= 59)
        g.fillAll();
    else
        g.fillRect(0, getHeight() - 60, getWidth(), 60);
}

// ---- the popup ----

AutoCompletionComponent::AutoCompletionComponent(BoxComponent &, TextfieldTextEditor &editor,
                                                 object *completer, int verticalOffset)
    : juce::ResizableWindow("autocompletion", juce::Colours::white, false),
      editor_(&editor),
      completer_(completer),
      verticalOffset_(verticalOffset),
      font_(12.0f)
{
    setResizeLimits(250, 150, 5000, 5000);
    setResizable(true, false);
    setOpaque(true);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setBroughtToFrontOnMouseClick(false);
    done_.setWantsKeyboardFocus(false);
    done_.setMouseClickGrabsKeyboardFocus(false);
    done_.addListener(this);
    Component::addAndMakeVisible(done_);
    // Read once for the popup's life, so a change of the preference takes effect with the next
    // popup.
    spaceAccepts_ = preferences_getlong(S("autocompletionspace")) != 0;
    read_winners_file();
    watchWindow();
}

AutoCompletionComponent::~AutoCompletionComponent()
{
    removeListBox();
    // The listener must come off before this object goes, or the window would call a destroyed
    // listener the next time it moves.
    if (watchedWindow_) watchedWindow_->removeComponentListener(this);
    freeInfo();
}

// ---- shared state ----

bool AutoCompletionComponent::setWinners(dictionary *d)
{
    Shared &s = shared();
    // The old sets go first, so a null or malformed dictionary leaves no winners at all and not
    // the previous ones.
    forgetWinners();
    if (!d) return false;
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(d, &n, &keys) != RUV_ERR_NONE) return false;
    bool ok = true;
    // Collected in local sets and moved over only when every group could be read: a bad third
    // group discards the names of the first two as well. A group that lacks one of the two lists
    // is accepted.
    std::unordered_set<symbol *> winners, losers;
    for (long i = 0; i < n && ok; ++i) {
        object *group = nullptr;
        if (dictionary_getdictionary(d, keys[i], &group) != RUV_ERR_NONE || !group) {
            ok = false;
            break;
        }
        auto *g = reinterpret_cast<dictionary *>(group);
        for (const char *which : {"winners", "losers"}) {
            long ac = 0;
            atom *av = nullptr;
            if (dictionary_getatoms(g, S(which), &ac, &av) != RUV_ERR_NONE) continue;
            for (long k = 0; k < ac; ++k)
                if (atom_gettype(av + k) == atomtype_sym)
                    (which[0] == 'w' ? winners : losers).insert(atom_getsym(av + k));
        }
    }
    if (keys) dictionary_freekeys(d, n, keys);
    if (!ok) return false;
    s.winners = std::move(winners);
    s.losers = std::move(losers);
    s.winnersRead = true;
    return true;
}

void AutoCompletionComponent::forgetWinners()
{
    Shared &s = shared();
    s.winners.clear();
    s.losers.clear();
    s.winnersRead = false;
}

bool AutoCompletionComponent::isWinner(symbol *name)
{
    return shared().winners.count(name) != 0;
}

juce::Point<int> AutoCompletionComponent::getRememberedSize()
{
    return {shared().windowHSize, shared().windowVSize};
}

void AutoCompletionComponent::forgetRememberedSize()
{
    shared().windowHSize = shared().windowVSize = 0;
}

// ---- ranking ----

void AutoCompletionComponent::sort2(const char *typed, _ACQuery &list, hashtab *history)
{
    const char *t = typed ? typed : "";
    // The groups in the order the list shows them (after its first row).
    enum Group : unsigned char { kExact, kPrefixTyped, kOtherTyped, kPrefix, kOther };
    struct Item {
        symbol *name;
        symbol *kind;
        atom_long stamp;
        Group group;
    };
    std::vector<Item> items;
    items.reserve(list.names.size());
    bool exactSeen = false;
    for (size_t i = 0; i < list.names.size(); ++i) {
        // A name without a kind counts as an "object". An entry without a name is skipped and
        // turns up in the lost count below.
        Item it{list.names[i], i < list.kinds.size() ? list.kinds[i] : S("object"), 0, kOther};
        if (!it.name) continue;
        // Only the first name equal to the text, ignoring case, is the exact one. With "foo" typed
        // and both "Foo" and "foo" listed, the second one is ranked by the other groups, where it
        // counts as a prefix match.
        if (!exactSeen && equal_nocase(it.name->name, t)) {
            exactSeen = true;
            it.group = kExact;
        } else {
            const bool prefix = starts_with_nocase(it.name->name, t);
            // The lookup also fills it.stamp, which the sort compares. The lookup's result decides
            // the group, so a name without history is not mistaken for one typed long ago.
            const bool known = history && hashtab_lookuplong(history, it.name, &it.stamp) == RUV_ERR_NONE;
            it.group = prefix ? (known ? kPrefixTyped : kPrefix) : (known ? kOtherTyped : kOther);
        }
        items.push_back(it);
    }
    // By group; names typed before most recent first, the others as the query gave them.
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        if (a.group != b.group) return a.group < b.group;
        const bool typedBefore = a.group == kPrefixTyped || a.group == kOtherTyped;
        return typedBefore && a.stamp > b.stamp;
    });
    // The first row: the exact name, else the latest typed name starting with the text,
    // a winner starting with it, any name starting with it, the latest other typed
    // name, another winner, any other name.
    auto in_group = [&](Group g) {
        // The items are sorted by now, so a group is one unbroken run and the first item of
        // another group ends it. A group with no items gives an empty range.
        auto from = std::find_if(items.begin(), items.end(), [g](const Item &it) { return it.group == g; });
        auto to = std::find_if(from, items.end(), [g](const Item &it) { return it.group != g; });
        return std::make_pair(from, to);
    };
    auto winner_or_first = [](std::pair<std::vector<Item>::iterator, std::vector<Item>::iterator> range) {
        // isWinner only chooses within the range it is given, so a winner can't pass a better
        // group. With no winner in the range, the order the query gave decides.
        auto w = std::find_if(range.first, range.second, [](const Item &it) { return isWinner(it.name); });
        return w != range.second ? w : range.first;
    };
    auto first = items.begin();
    // An exact name or an earlier typed prefix match is already in front. Otherwise a kOtherTyped
    // row may lead, because that group sorts before kPrefix, and it has to give way to a name that
    // starts with the text. With "met" typed, no history, "metro" and "meter~" listed in that
    // order and "meter~" a winner, "meter~" becomes the first row.
    if (!items.empty() && first->group != kExact && first->group != kPrefixTyped) {
        const auto prefix = in_group(kPrefix);
        if (prefix.first != prefix.second)
            first = winner_or_first(prefix);
        else if (first->group != kOtherTyped)
            first = winner_or_first(in_group(kOther));
    }
    // Moves one item to the front and shifts those before it down by one, keeping their order:
    // choosing C in A B C D gives C A B D, where a swap would give C B A D. On an empty list the
    // three iterators are equal and nothing moves.
    std::rotate(items.begin(), first, first == items.end() ? first : first + 1);
    const long lost = list.count() - static_cast<long>(items.size());
    if (lost != 0) cpost("we lost %d entries along the way\n", static_cast<int>(lost));
    list.names.resize(items.size());
    list.kinds.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        list.names[i] = items[i].name;
        list.kinds[i] = items[i].kind;
    }
}

// ---- completing ----

juce::String AutoCompletionComponent::editorText() const
{
    return editor_ ? editor_->getText() : juce::String();
}

long AutoCompletionComponent::caretBytes() const
{
    if (!editor_) return 0;
    // The editor counts characters, while the completer is given an offset in UTF-8 bytes: with
    // the caret just behind a leading "é" this gives 2, not 1.
    return static_cast<long>(editorText().substring(0, editor_->getCaretPosition()).getNumBytesAsUTF8());
}

void AutoCompletionComponent::tryToComplete(bool autofill_)
{
    if (!editor_ || !completer_) return;
    juce::String text = editorText();
    if (text.isEmpty()) {
        removeListBox();
        return;
    }
    const int previous = mode_;
    const char *after = nullptr;
    // The mode comes back as a number in the pointer-sized result: 0 leads to names, 1 to
    // arguments and 2 to attributes. Any other number becomes 0, so the rest of the class can take
    // nonzero to mean arguments or attributes.
    mode_ = static_cast<int>(reinterpret_cast<intptr_t>(
        object_method(completer_, S("tokenmode"), const_cast<char *>(text.toRawUTF8()),
                      reinterpret_cast<void *>(static_cast<intptr_t>(caretBytes())), &after)));
    if (mode_ < 0 || mode_ > 2) mode_ = 0;
    if (mode_ != previous) {
        // doesNotStart_ says that the name filled in does not begin with what was typed, so the
        // caret may not be where typing would have left it. On leaving the name it is moved behind
        // the whole text.
        if (previous == 0 && doesNotStart_) {
            editor_->moveCaretToEnd();
            text = editorText();
        }
        if (list_) list_->deselectAllRows();
        if (content_) {
            content_->setDescriptionText({});
            content_->setDescriptionVisible(mode_ != 0);
        }
    }
    if (mode_ == 2) {
        argumentsAttributes(text, previous, true);
    } else if (mode_ == 1) {
        argumentsAttributes(text, previous, false);
    } else {
        names(text);
        // names removes the list when neither query finds anything, so list_ has to be tested
        // after that call and again after autofill, which changes the editor's text.
        if (autofill_ && list_) {
            const int row = autofill();
            if (row == -1)
                doesNotStart_ = false;
            else if (list_)
                list_->selectRow(row, false, true);
        }
    }
}

void AutoCompletionComponent::names(const juce::String &text)
{
    const std::string t = first_word(text);
    // The typing history of a text is the same whatever the mode: the first query
    // answers it, and both lists are ranked by it.
    hashtab *history = nullptr;
    bool historyAsked = false;
    auto query = [&](long mode, _ACQuery &into) {
        long count = 0;
        symbol **names = nullptr, **kinds = nullptr;
        object_method(completer_, S("autocompletion_query"), const_cast<char *>(t.c_str()),
                      reinterpret_cast<void *>(static_cast<intptr_t>(mode)), &count, &names, &kinds,
                      historyAsked ? nullptr : &history);
        historyAsked = true;
        into.names.clear();
        into.kinds.clear();
        for (long i = 0; i < count && names; ++i) {
            into.names.push_back(names[i]);
            into.kinds.push_back(kinds && kinds[i] ? kinds[i] : S("object"));
        }
        sort2(t.c_str(), into, history);
        free_query_answer(names, kinds, nullptr);
    };
    query(0, textCompletion_);
    // The length is in bytes and picks the query mode: "cy" asks with 1, "cyc" with 2.
    query(t.size() < 3 ? 1 : 2, descriptionsTags_);
    // Freed only now, because sort2 reads the table for both lists; each query frees just its own
    // two arrays.
    free_query_answer(nullptr, nullptr, history);
    bestItem_ = 0;
    updateListBox(text, textCompletion_.count() + descriptionsTags_.count() != 0);
}

int AutoCompletionComponent::autofill()
{
    if (!list_ || !editor_ || textCompletion_.names.empty()) return -1;
    symbol *name = textCompletion_.names[0];
    const std::string typed = first_word(editorText());
    // Fills in only while the name is longer than the typed word. With "cyc" typed, the caret at 3
    // and "cycle~" in the first row, extra is 6 - 3 = 3 and characters 3 to 6 are highlighted: the
    // part the user did not type. The caret is read first because replacing the text can move it.
    if (typed.size() < std::strlen(name->name)) {
        const int caret = editor_->getCaretPosition();
        if (nameAutocomplete(name, false, false) != -1 && editor_) {
            const int extra =
                juce::String::fromUTF8(name->name).length() - juce::String::fromUTF8(typed.c_str()).length();
            editor_->setHighlightedRegion({caret, caret + extra});
            highlighted_ = true;
        }
    }
    return 0;
}

int AutoCompletionComponent::nameAutocomplete(symbol *name, bool caretFlag, bool wholeName)
{
    if (!editor_ || !name) return -1;
    const juce::String text = editorText();
    const std::string typed = first_word(text);
    const juce::String typedText = juce::String::fromUTF8(typed.c_str());
    const juce::String n = juce::String::fromUTF8(name->name);
    // Typing "tro" and choosing "metro" sets the flag, while "met" and "metro" clear it.
    // tryToComplete reads it when the user goes on from the name to the arguments.
    doesNotStart_ = !(wholeName || n.substring(0, typedText.length()).equalsIgnoreCase(typedText));
    char *newtext = nullptr;
    long selstart = 0, selend = 0;
    object_method(completer_, S("replacenametext"), name, const_cast<char *>(text.toRawUTF8()),
                  reinterpret_cast<void *>(static_cast<intptr_t>(caretBytes())), &newtext, &selstart,
                  &selend);
    // Stays -1 when the replacement leaves the text as it was, which autofill takes to mean that
    // there is nothing to highlight.
    int result = -1;
    const juce::String replaced = newtext ? juce::String::fromUTF8(newtext) : text;
    if (newtext) sysmem_freeptr(newtext);
    const int caretBefore = editor_->getCaretPosition();
    const juce::Range<int> highlightBefore = editor_->getHighlightedRegion();
    if (replaced != text) {
        setEditorText(replaced);
        // Setting the text can run the editor's callbacks, so editor_ is tested again before its
        // next use.
        if (!editor_) return -1;
        result = caretBefore;
    }
    // The selection the box gives is in bytes of the name; names are counted in
    // characters by the editor.
    const int nameEnd =
        juce::String::fromUTF8(name->name, static_cast<int>(std::min<long>(
                                               selstart, static_cast<long>(std::strlen(name->name)))))
            .length();
    // "é~" has three bytes, so a selend of 3 becomes 2 characters. Taking the smaller of selend
    // and the name's length keeps the conversion from reading past the end of the name.
    const int end =
        juce::String::fromUTF8(
            name->name, static_cast<int>(std::min<long>(selend, static_cast<long>(std::strlen(name->name)))))
            .length();
    if (caretFlag)
        editor_->setHighlightedRegion({nameEnd, std::max(nameEnd, end)});
    else {
        // Setting the text drops the editor's highlight: it starts where it did.
        const int start = !highlightBefore.isEmpty() ? highlightBefore.getStart()
                          : result != -1             ? caretBefore
                                                     : editor_->getHighlightedRegion().getStart();
        editor_->setHighlightedRegion({start, std::max(start, end)});
    }
    return result;
}

void AutoCompletionComponent::autocomplete(const juce::String &text)
{
    if (mode_ == 0)
        nameAutocomplete(S(text.toRawUTF8()), false, false);
    else
        argumentsAttributesAutocomplete(text);
}

void AutoCompletionComponent::autocompleteWithSelectedRow()
{
    if (!list_) return;
    const int selected = list_->getSelectedRow(0);
    if (selected < 0) return;
    void *section = nullptr;
    int row = -1;
    bool header = false;
    list_->rowToSectionAndRow(selected, section, row, header);
    // A section header can be the selected row too; it has no name to complete, so the text stays
    // as it is.
    if (!section || header || row < 0) return;
    if (mode_ != 0) {
        argumentsAttributesAutocompleteWithSelectedRow(section, row);
        return;
    }
    const _ACQuery &q = section == section_text() ? textCompletion_ : descriptionsTags_;
    if (row >= q.count()) return;
    symbol *name = q.names[static_cast<size_t>(row)];
    // setEditorText raises ownChange_ during this call, so textEditorTextChanged returns early and
    // asks no new query. Otherwise the list behind q could be refilled here, and the kind read
    // from the same row below might belong to another name.
    autocomplete(juce::String::fromUTF8(name->name));
    highlighted_ = true;
    char *description = nullptr;
    object_method(completer_, S("getdescription"), name, q.kinds[static_cast<size_t>(row)], &description);
    setDescription(description ? juce::String::fromUTF8(description) : juce::String());
    if (description) sysmem_freeptr(description);
}

// ---- arguments and attributes ----

void AutoCompletionComponent::freeInfo()
{
    if (args_) sysmem_freeptr(args_);
    if (attrs_) sysmem_freeptr(attrs_);
    args_ = nullptr;
    attrs_ = nullptr;
    argCount_ = attrCount_ = 0;
    infoPresent_ = false;
    // With the class name cleared, the next argumentsAttributes asks the completer again and does
    // not take the empty arrays for a stored answer.
    infoClass_.clear();
}

void AutoCompletionComponent::argumentsAttributes(const juce::String &text, int previousMode, bool attributes)
{
    const std::string cls = first_word(text);
    // The answer is kept for one class name, so typing on through the arguments does not ask the
    // completer at each key. removeListBox clears the name, and after that even the same class is
    // asked for again.
    if (cls != infoClass_) {
        freeInfo();
        symbol *name = S(cls.c_str());
        object_method(completer_, S("getargumentinfo"), name, &argCount_, &args_);
        object_method(completer_, S("getattributeinfo"), name, &attrCount_, &attrs_);
        // A null array gets a count of zero, because the loops and row checks go by the count
        // alone before they index the array.
        if (!args_) argCount_ = 0;
        if (!attrs_) attrCount_ = 0;
        infoClass_ = cls;
    }
    infoPresent_ = argCount_ != 0 || attrCount_ != 0;
    attrPrefix_.clear();
    if (attributes) {
        const std::string t = text.toStdString();
        // The last '@' counts and the name ends at the next space: "cycle~ 440 @ph 0" gives "ph".
        // In argument mode the prefix stays empty, so every attribute that has a name is marked.
        const size_t at = t.rfind('@');
        if (at != std::string::npos) {
            attrPrefix_ = t.substr(at + 1);
            const size_t space = attrPrefix_.find(' ');
            if (space != std::string::npos) attrPrefix_.resize(space);
        }
    }
    attrMatches_ = 0;
    for (long i = 0; i < attrCount_; ++i) {
        // The marks and their sum must be ready before updateListBox, since the attribute
        // section's number of rows is attrMatches_.
        attrs_[i].mark =
            attrs_[i].name && starts_with_nocase(attrs_[i].name->name, attrPrefix_.c_str()) ? 1 : 0;
        attrMatches_ += attrs_[i].mark;
    }
    const bool fromElsewhere = previousMode != mode_;
    updateListBox(text, infoPresent_);
    // The two sections are opened or closed only on entering the mode, so one that the user
    // toggles while typing on stays as the user left it.
    if (fromElsewhere && list_) {
        sectionSetOpen(section_args(), !attributes);
        sectionSetOpen(section_attrs(), attributes);
        list_->updateContent();
        list_->scrollToSectionHeader(section_args());
        updateComponentBounds();
    }
}

t_jnewobj_attrinfo *AutoCompletionComponent::matchingAttribute(int row) const
{
    int k = 0;
    // k advances on marked entries only, which turns a visible row into an array index: with marks
    // 0 1 0 1, row 1 is index 3. A row beyond the last mark ends in null.
    for (long i = 0; i < attrCount_; ++i)
        if (attrs_[i].mark && k++ == row) return attrs_ + i;
    return nullptr;
}

void AutoCompletionComponent::argumentsAttributesAutocompleteWithSelectedRow(void *section, int row)
{
    // Only an attribute row changes the text. An argument row has nothing to insert and just shows
    // its description.
    if (section == section_attrs()) {
        t_jnewobj_attrinfo *a = matchingAttribute(row);
        if (!a || !a->name) return;
        argumentsAttributesAutocomplete(juce::String("@") + juce::String::fromUTF8(a->name->name));
        setDescription(a->description ? juce::String::fromUTF8(a->description) : juce::String());
    } else if (section == section_args() && row < argCount_) {
        const char *d = args_[row].description;
        setDescription(d ? juce::String::fromUTF8(d) : juce::String());
    }
}

void AutoCompletionComponent::argumentsAttributesAutocomplete(const juce::String &x)
{
    if (!editor_) return;
    const juce::String text = editorText();
    // For "cycle~ 440 @ph 0" and "@phase" the '@' is at 11, before is "cycle~ 440 " and remainder
    // is " 0". The text becomes "cycle~ 440 @phase 0" and the caret goes to 11 + 6 = 17, right
    // behind the attribute's name. Without an '@' the new text is appended.
    const int at = text.lastIndexOfChar('@');
    if (at < 0) {
        setEditorText(text + x);
        if (editor_) editor_->moveCaretToEnd();
        return;
    }
    const juce::String before = text.substring(0, at);
    const juce::String rest = text.substring(at);
    const int space = rest.indexOfChar(' ');
    const juce::String remainder = space < 0 ? juce::String() : rest.substring(space);
    setEditorText(before + x + remainder);
    if (editor_) editor_->setCaretPosition(before.length() + x.length());
}

// ---- editor events ----

void AutoCompletionComponent::setEditorText(const juce::String &text)
{
    if (!editor_) return;
    // textEditorTextChanged returns at once while this flag is up, so text put in by a completion
    // does not start another one. That needs the synchronous call: a change reported later would
    // find the flag down and be taken for typing.
    ownChange_ = true;
    editor_->setTextSynchronous(text);
    ownChange_ = false;
}

void AutoCompletionComponent::setDescription(const juce::String &text)
{
    if (content_) content_->setDescriptionText(text);
}

void AutoCompletionComponent::textEditorTextChanged()
{
    if (ownChange_ || !editor_) return;
    if (list_) list_->deselectAllRows();
    setDescription({});
    if (deletion_ && highlighted_ && !editor_->getHighlightedRegion().isEmpty()) {
        int caret = editor_->getCaretPosition();
        if (caret > 0) editor_->setCaretPosition(--caret);
        const int end = std::max(caret, editor_->getHighlightedRegion().getEnd()) + 1;
        editor_->setHighlightedRegion({caret, end});
    }
    // No name is filled in after a deletion; otherwise the characters just deleted would come
    // straight back.
    const bool byDeletion = deletion_;
    tryToComplete(!byDeletion);
    deletion_ = false;
    // With nothing highlighted the inline completion is over, and jumpToEnd must no longer move
    // the caret on its behalf.
    if (editor_ && editor_->getHighlightedRegion().isEmpty()) highlighted_ = false;
}

void AutoCompletionComponent::notifyKeyPressed(const juce::KeyPress &key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey) {
        removeListBox();
    } else if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey) {
        // Only noted here: textEditorTextChanged reads the flag when the change arrives, and then
        // clears it.
        deletion_ = true;
    } else if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) {
        if (!list_) return;
        // Shift turns the down key round; the up key goes to the previous row with or without it.
        if (code == juce::KeyPress::upKey || key.getModifiers().isShiftDown())
            list_->selectPrevious();
        else
            list_->selectNext();
        EventContextScope scope(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_KEYBOARD, nullptr, nullptr);
        autocompleteWithSelectedRow();
    } else if (code == juce::KeyPress::tabKey || code == juce::KeyPress::returnKey) {
        jumpToEnd();
    } else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey) {
    } else if (key.getTextCharacter() != 0 && !key.getModifiers().isCommandDown()) {
        // Refreshes the lists without filling in a name, which is left to textEditorTextChanged.
        // The empty branch above keeps the left and right keys from getting here.
        tryToComplete(false);
    }
}

void AutoCompletionComponent::notifyMouseDown()
{
    tryToComplete(false);
}

void AutoCompletionComponent::notifyTextChanged()
{
    // The popup sits below the editor, so it has to move when the editor grows or shrinks, for
    // example when its text wraps to another line.
    if (editor_ && list_ && editor_->getHeight() != editorHeight_) adjustWindowPosition();
}

int AutoCompletionComponent::handleSpaceBar()
{
    // With the preference on, the caret goes behind the inline completion, which keeps it in the
    // text. This must come before the next line, because jumpToEnd does nothing once highlighted_
    // is false.
    if (spaceAccepts_) jumpToEnd();
    highlighted_ = false;
    return 0;
}

void AutoCompletionComponent::jumpToEnd()
{
    if (!editor_) return;
    const juce::Range<int> region = editor_->getHighlightedRegion();
    // highlighted_ is the sign that the highlight came from a completion; a highlight the user
    // made without one is left alone.
    if (!region.isEmpty() && highlighted_) editor_->setCaretPosition(region.getEnd());
}

// ---- the window ----

void AutoCompletionComponent::updateListBox(const juce::String &text, bool show)
{
    if (!show) {
        removeListBox();
        return;
    }
    // Creates the list if there is none, which is why the lines below use list_ without a test.
    showListBox();
    // The text as it stood before autofill or a chosen row changes it; topWasSelected puts it
    // back.
    lastTyped_ = text;
    list_->updateContent();
    list_->repaint();
    if (mode_ != 0) list_->scrollToSectionHeader(section_args());
    // Comes last because the default height depends on the number of rows, which updateContent has
    // just refreshed.
    updateComponentBounds();
}

void AutoCompletionComponent::showListBox()
{
    if (!list_) {
        list_ = std::make_unique<HierarchicalListBox>("autocompletion", this);
        list_->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        list_->setOpaque(false);
        list_->setWantsKeyboardFocus(false);
        list_->setMouseClickGrabsKeyboardFocus(false);
        list_->setRowHeight(20);
        list_->getViewport()->setScrollBarsShown(true, false);
        content_ = std::make_unique<AutoCompletionContentComp>(*list_);
        content_->setDescriptionVisible(mode_ != 0);
        // The window only shows the content: content_ owns it, and a window that owned it too
        // would delete it a second time.
        setContentNonOwned(content_.get(), false);
        done_.toFront(false);
    }
    if (!isOnDesktop()) {
        // Size and position are set before the window goes on the desktop, so that it appears in
        // its place and does not jump there.
        updateComponentBounds();
        adjustWindowPosition();
        addToDesktop(getDesktopWindowStyleFlags());
        setAlwaysOnTop(true);
        setVisible(true);
        watchWindow();
    }
}

void AutoCompletionComponent::removeListBox()
{
    infoPresent_ = false;
    infoClass_.clear();
    if (args_ || attrs_) freeInfo();
    // The order matters: the window lets go of the content before it is deleted, and the list goes
    // last because the content holds a reference to it. The steps are tested or harmless when
    // repeated, so the method can be called with no popup open.
    if (content_) setContentNonOwned(nullptr, false);
    content_.reset();
    list_.reset();
    if (isOnDesktop()) removeFromDesktop();
    setVisible(false);
}

void AutoCompletionComponent::updateComponentBounds()
{
    if (!list_) return;
    const Shared &s = shared();
    int w = s.windowHSize, h = s.windowVSize;
    if (w == 0 && h == 0) {
        w = 350;
        // The height is that of 7 to 10 rows of 20 pixels: 3 rows give 140, 9 give 180 and 50 give
        // 200, with scrolling for the rest.
        h = 20 * std::clamp(list_->getNumRows(), 7, 10);
    }
    const juce::BorderSize<int> border = getContentComponentBorder();
    // Tells resized that this size was computed here. Without the flag the default would be
    // remembered as if the user had chosen it, and later popups would stop fitting their height to
    // the rows.
    placing_ = true;
    setSize(w + border.getLeftAndRight(), h + border.getTopAndBottom());
    placing_ = false;
}

void AutoCompletionComponent::adjustWindowPosition()
{
    if (!editor_) return;
    const juce::Point<int> at = editor_->getScreenPosition();
    // With the editor at y 100 and 20 high, an offset of 4 puts the popup's top at 124. The height
    // used is kept so that notifyTextChanged can tell when it no longer fits.
    setTopLeftPosition(at.x, at.y + editor_->getHeight() + verticalOffset_);
    editorHeight_ = editor_->getHeight();
}

void AutoCompletionComponent::watchWindow()
{
    juce::Component *top = editor_ ? editor_->getTopLevelComponent() : nullptr;
    // For the same window only the stored position is refreshed; componentMovedOrResized compares
    // with it to tell whether the window has really moved.
    if (top == watchedWindow_.getComponent()) {
        if (top) watchedPosition_ = top->getScreenPosition();
        return;
    }
    // The old window is left before the new one is joined, so moves are reported from one window
    // at a time.
    if (watchedWindow_) watchedWindow_->removeComponentListener(this);
    watchedWindow_ = top;
    if (top) {
        top->addComponentListener(this);
        watchedPosition_ = top->getScreenPosition();
    }
}

void AutoCompletionComponent::componentMovedOrResized(juce::Component &c, bool wasMoved, bool)
{
    if (&c != watchedWindow_.getComponent() || !wasMoved) return;
    if (c.getScreenPosition() == watchedPosition_) return;
    watchedPosition_ = c.getScreenPosition();
    // The popup is a desktop window of its own and would stay behind when the editor's window
    // moves, so it is closed.
    removeListBox();
}

void AutoCompletionComponent::componentBeingDeleted(juce::Component &c)
{
    if (&c == watchedWindow_.getComponent()) {
        c.removeComponentListener(this);
        watchedWindow_ = nullptr;
    }
}

void AutoCompletionComponent::buttonClicked(juce::Button *b)
{
    if (b == &done_) removeListBox();
}

int AutoCompletionComponent::getDesktopWindowStyleFlags() const
{
    // The popup's native window ignores key presses, so typing goes on in the editor while the
    // list is up.
    return juce::ResizableWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses;
}

juce::BorderSize<int> AutoCompletionComponent::getBorderThickness()
{
    // The 20 pixels at the bottom make room for done_, which resized puts 15 pixels above the
    // lower edge; being 12 high, it leaves 3 below.
    return juce::BorderSize<int>(0, 0, 20, 0);
}

void AutoCompletionComponent::resized()
{
    // The base class lays out the content first, so the sizes read below are the new ones.
    juce::ResizableWindow::resized();
    // Only a resize of a visible popup from outside updateComponentBounds is remembered. Empty
    // content is skipped, since a zero size stands for none. The content is measured without the
    // border, which updateComponentBounds adds again.
    if (!placing_ && isShowing()) {
        if (juce::Component *c = getContentComponent())
            if (c->getWidth() != 0 && c->getHeight() != 0) {
                shared().windowHSize = c->getWidth();
                shared().windowVSize = c->getHeight();
            }
    }
    done_.setBounds(7, getHeight() - 15, 12, 12);
}

void AutoCompletionComponent::paint(juce::Graphics &g)
{
    g.fillAll(named("toolbar_background_active", juce::Colours::lightgrey));
}

// ---- the model ----

int AutoCompletionComponent::getNumSections()
{
    if (mode_ != 0) return 2;
    object *inner = completer_;
    // For a box of class "message" only the first section is offered, so what the second query
    // found is not listed there.
    return object_classname(inner) == S("message") ? 1 : 2;
}

void *AutoCompletionComponent::getSectionAtIndex(int index)
{
    if (index < 0 || index > 1) return nullptr;
    if (mode_ == 0) return index == 0 ? section_text() : section_tags();
    return index == 0 ? section_args() : section_attrs();
}

bool AutoCompletionComponent::isSectionOpen(void *section)
{
    const int i = section_index(section);
    // A section that section_index does not know gives -1 and counts as closed, which also keeps
    // the index inside the array.
    return i >= 0 && shared().open[i];
}

void AutoCompletionComponent::sectionSetOpen(void *section, bool open)
{
    const int i = section_index(section);
    if (i >= 0) shared().open[i] = open;
}

int AutoCompletionComponent::getNumRowsForSection(void *section)
{
    if (section == section_text()) return static_cast<int>(textCompletion_.count());
    if (section == section_tags()) return static_cast<int>(descriptionsTags_.count());
    if (section == section_args()) return static_cast<int>(argCount_);
    // Counts marked attributes only, in step with matchingAttribute, which finds a row by the same
    // marks.
    if (section == section_attrs()) return attrMatches_;
    return 0;
}

juce::String AutoCompletionComponent::getSectionHeaderName(void *section)
{
    if (section == section_text()) return "Text Completion";
    if (section == section_tags()) return "Descriptions and Tags";
    juce::String name = infoPresent_ ? juce::String::fromUTF8(infoClass_.c_str()) + " " : juce::String();
    const bool args = section == section_args();
    name += args ? "Arguments" : "Attributes";
    // The number in the header is the total and not the matches: with 45 attributes, 3 of them
    // marked, it says "(45)" above three rows.
    const long n = args ? argCount_ : attrCount_;
    if (n != 0) name += " (" + juce::String(n) + ")";
    return name;
}

std::string AutoCompletionComponent::nameDetail(symbol *name, symbol *kind, juce::Image *icon) const
{
    char *text = nullptr;
    void *surface = nullptr;
    object_method(completer_, S("getnametextandicon"), name, kind, &text, &surface);
    // An empty or missing text gives an empty detail, so that no lone dash is drawn. The text is
    // copied before it is freed.
    std::string detail = text && *text ? std::string("- ") + text : std::string();
    if (text) sysmem_freeptr(text);
    if (icon && surface) *icon = static_cast<t_jsurface *>(surface)->image;
    return detail;
}

void AutoCompletionComponent::getSectionItem(void *section, int row, juce::Image &icon, juce::Image *,
                                             juce::String &text, juce::String &detail)
{
    icon = {};
    text.clear();
    detail.clear();
    if (row < 0) return;
    if (section == section_text() || section == section_tags()) {
        const _ACQuery &q = section == section_text() ? textCompletion_ : descriptionsTags_;
        // A row past the end leaves the icon and both strings empty, as they were cleared above.
        if (row >= q.count()) return;
        symbol *name = q.names[static_cast<size_t>(row)];
        text = juce::String::fromUTF8(name->name);
        detail = juce::String::fromUTF8(nameDetail(name, q.kinds[static_cast<size_t>(row)], &icon).c_str());
    } else if (section == section_args()) {
        if (row >= argCount_) return;
        const t_jnewobj_arginfo &a = args_[row];
        text = a.name ? juce::String::fromUTF8(a.name->name) : juce::String();
        const juce::String type = a.type ? juce::String::fromUTF8(a.type) : juce::String();
        // An argument of type "int" shows as "(int)" when optional and as "(int, required)"
        // otherwise; without a type there is no detail.
        if (type.isNotEmpty()) detail = a.optional ? "(" + type + ")" : "(" + type + ", required)";
    } else if (section == section_attrs()) {
        const t_jnewobj_attrinfo *a = matchingAttribute(row);
        if (!a || !a->name) return;
        text = "@" + juce::String::fromUTF8(a->name->name);
        const juce::String type = a->type ? juce::String::fromUTF8(a->type) : juce::String();
        if (type.isNotEmpty()) {
            // Size 4 and type "float" read "(4 floats)", size 1 reads "(float)". A digest of
            // "TEXT_HERE" is treated like an empty one. Without a type the whole detail stays
            // empty, digest included.
            const juce::String shown = a->size >= 2 ? juce::String(a->size) + " " + type + "s" : type;
            const juce::String digest = a->digest ? juce::String::fromUTF8(a->digest) : juce::String();
            detail = "(" + shown + ")" +
                     (digest.isEmpty() || digest == "TEXT_HERE" ? juce::String() : " - " + digest);
        }
    }
}

void AutoCompletionComponent::sectionItemClicked(void *section, int row, const juce::MouseEvent &)
{
    if (mode_ != 0) {
        argumentsAttributesAutocompleteWithSelectedRow(section, row);
        return;
    }
    const _ACQuery &q = section == section_text() ? textCompletion_ : descriptionsTags_;
    if (row < 0 || row >= q.count()) return;
    symbol *name = q.names[static_cast<size_t>(row)];
    symbol *kind = q.kinds[static_cast<size_t>(row)];
    autocomplete(juce::String::fromUTF8(name->name));
    char *description = nullptr;
    object_method(completer_, S("getdescription"), name, kind, &description);
    setDescription(description ? juce::String::fromUTF8(description) : juce::String());
    if (description) sysmem_freeptr(description);
}

void AutoCompletionComponent::sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &)
{
    if (mode_ != 0) return;
    const _ACQuery &q = section == section_text() ? textCompletion_ : descriptionsTags_;
    if (row < 0 || row >= q.count()) return;
    symbol *name = q.names[static_cast<size_t>(row)];
    autocomplete(juce::String::fromUTF8(name->name));
    // The list goes from under the double click: it is removed once the click is over.
    juce::Component::SafePointer<AutoCompletionComponent> self(this);
    juce::MessageManager::callAsync([self] {
        if (self) self->removeListBox();
    });
    // Raised by hand because jumpToEnd tests it; with it the caret goes behind the completed name.
    highlighted_ = true;
    jumpToEnd();
}

void AutoCompletionComponent::topWasSelected()
{
    // Undoes what choosing rows put into the editor. lastTyped_ still holds the typed text,
    // because changes made through setEditorText do not reach updateListBox.
    setEditorText(lastTyped_);
    if (editor_) editor_->moveCaretToEnd();
}

void AutoCompletionComponent::paintBackground(juce::Graphics &g, int x, int y, int w, int h)
{
    g.setColour(named("inspector_background", juce::Colours::white));
    g.fillRect(x, y, w, h);
}

juce::Colour AutoCompletionComponent::getSectionItemTextColour(void *, int, bool)
{
    return named("toolbar_enabled_off", juce::Colours::black);
}

juce::Colour AutoCompletionComponent::getSectionItemBackgroundColour(void *section, int row, bool selected)
{
    if (selected) return named("inspector_selectedrow", juce::Colours::lightblue);
    // The row's index in the whole list, so that the stripes run on from one section to the next
    // and do not restart in each.
    const int flat = list_ ? list_->sectionAndRowToRow(section, row) : row;
    return flat % 2 == 1 ? named("inspector_background", juce::Colours::white)
                         : named("refbar_stripe2", juce::Colour(0xfff2f2f2));
}

bool AutoCompletionComponent::paintSectionHeader(void *section, juce::Graphics &g, int w, int h, bool)
{
    g.fillAll(named("inspector_header_background", juce::Colours::lightgrey));
    g.setColour(named("inspector_headerline", juce::Colours::grey));
    g.fillRect(0, 0, w, 1);
    const juce::Colour text = named("ruvwindow_posttext", juce::Colours::black);
    RuvLookAndFeel::getInstance().drawDisclosureTriangle(g, text, 4.0f, static_cast<float>(h),
                                                         isSectionOpen(section));
    const juce::Font font = getSectionHeaderFont(section);
    g.setFont(font);
    g.setColour(text);
    const juce::String name = getSectionHeaderName(section);
    g.drawText(name, 23, 0, w - 23, h, juce::Justification::centredLeft, false);
    if (sectionShowsMoreOrLess(section) && isSectionOpen(section)) {
        const juce::String more = getSectionHeaderShowMoreText(section);
        const int nameWidth = font.getStringWidth(name);
        const int moreWidth = font.getStringWidth(more);
        // The second text is drawn only if it clears the name, which starts at 23. With a name 200
        // wide and a text 60 wide, a header of 350 gives 285 > 223 and draws it; one of 280 gives
        // 215 and leaves it out.
        if (w - 5 - moreWidth > nameWidth + 23)
            g.drawText(more, w - 5 - moreWidth, 0, moreWidth, h, juce::Justification::centredRight, false);
    }
    return true;
}
