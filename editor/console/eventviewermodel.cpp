// The console list's model: the filtered rows of the console's store in store
// order, their measurements (cached per row and, for names, per reference name) and
// line counts at the current width, the time stamps, and the colours and gestures
// that it asks of or hands to its viewer box.
#include "editor/console/eventviewermodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/console/postrow.h"
#include "editor/console/ruvwindow.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/fontmap.h"
#include "ruv/jgraphics_types.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/ruvpcre.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Three characters long, which is where the + 3 in measure() comes from when the font is
// fixed-width.
constexpr const char *kBullet = " \xe2\x80\xa2 ";  // " • "
constexpr float kMarginBase = 15;

// Components outside 0 to 1 are clamped before scaling, so they cannot wrap round in eight bits;
// 0.5 becomes 127.5 and rounds to 128.
juce::Colour to_colour(const jrgba &c)
{
    auto byte = [](double v) { return static_cast<juce::uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return juce::Colour(byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha));
}

// Counts breaks rather than lines: "a\nb" gives 1, so a caller wanting lines adds one.
int count_linefeeds(const char *text)
{
    int n = 0;
    for (const char *p = text; *p; ++p)
        if (*p == '\n') ++n;
    return n;
}

// Characters (not bytes) of the longest run between line feeds.
int longest_line_chars(const char *text)
{
    int longest = 0, run = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (*p == '\n') {
            longest = std::max(longest, run);
            run = 0;
        } else if ((*p & 0xc0) != 0x80) {
            // UTF-8 continuation bytes have the top bits 10 and are skipped, so a two-byte letter
            // such as "é" adds one to the run.
            ++run;
        }
    }
    // The last line has no line feed to close it, so its run is compared here.
    return std::max(longest, run);
}

// The length of the decimal text, so a minus sign counts too: -12 gives 3.
int badge_digits(long badge)
{
    return juce::String(static_cast<juce::int64>(badge)).length();
}

// Lays the text out, wrapping at maxWidth, and returns the box round all its glyphs (-1 means to
// the end), white space included.
juce::Rectangle<float> laid_out_bounds(const juce::Font &font, const juce::String &text, float maxWidth)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, text, 0, 0, maxWidth, juce::Justification::left);
    return glyphs.getBoundingBox(0, -1, true);
}

// Folds ASCII letters only. Bytes of multi-byte UTF-8 characters pass unchanged, so accented
// letters still match only in the same case.
char fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The needle must already be folded, as lowerFilter is; only the text is folded here.
bool contains_folded(const char *text, const std::string &needle)
{
    // Needed because needle[0] of an empty string is the terminator, which the loop below would
    // never find.
    if (needle.empty()) return true;
    const size_t n = needle.size();
    for (const char *p = text; *p; ++p) {
        if (fold(*p) != needle[0]) continue;
        size_t i = 1;
        while (i < n && p[i] && fold(p[i]) == needle[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

}  // namespace

bool font_isfixedwidth(const juce::Font &font)
{
    // The toolkit does not say; narrow and wide glyphs of one advance tell.
    const float i = font.getStringWidthFloat("i"), m = font.getStringWidthFloat("m");
    const float w = font.getStringWidthFloat("W"), dot = font.getStringWidthFloat(".");
    // The test i > 0 keeps a font that reports no widths at all from passing as fixed-width.
    return i > 0 && std::abs(i - m) < 0.01f && std::abs(m - w) < 0.01f && std::abs(w - dot) < 0.01f;
}

// Works without a box, falling back to Arial at 10 points. The destination width is still 0 here,
// so line counts mean little until setDestinationWidth() has been called.
RuvWindowEventViewerModel::RuvWindowEventViewerModel(ruvwindow *c, object *b) : console(c), box(b)
{
    symbol *name = b ? object_attr_getsym(b, gensym("fontname")) : nullptr;
    double size = b ? object_attr_getfloat(b, gensym("fontsize")) : 0;
    if (!name || !name->name[0]) name = gensym("Arial");
    if (size <= 0) size = 10;
    long found = 0;
    symbol *shown = fontmap_getmapping(name, &found);
    // The height of 10 given to the constructor is a placeholder that withPointHeight() replaces.
    // setFont() also sets the time stamp width, so it must run before any row is added.
    setFont(juce::Font(shown->name, 10.0f, juce::Font::plain).withPointHeight(static_cast<float>(size)));
}

RuvWindowEventViewerModel::~RuvWindowEventViewerModel()
{
    // The compiled pattern is the one thing released here; the console, the box and the rows are
    // held as plain pointers.
    if (regularExpression) object_free(regularExpression);
}

// ---- rows ---------------------------------------------------------------------------------

Postrow *RuvWindowEventViewerModel::getRow(int row) const
{
    if (row < 0 || row >= static_cast<int>(shownRows.size())) return nullptr;
    return shownRows[static_cast<size_t>(row)];
}

void RuvWindowEventViewerModel::getNumRows(int &count)
{
    // The cached count changes only here, so getCachedNumRows() answers what the list was last
    // told, which can lag behind shownRows after a filter has run.
    count = cachedNumRows = static_cast<int>(shownRows.size());
}

void RuvWindowEventViewerModel::getDataForRow(int row, juce::String &name, float &nameWidth,
                                              juce::String &text)
{
    Postrow *r = getRow(row);
    // For an index with no row the outputs keep whatever the caller put in them.
    if (!r) return;
    name = juce::String::fromUTF8(r->refname ? r->refname->name : "");
    auto it = measurements.find(r);
    // The width covers the badge as well as the name and bullet, so it can be above zero for a row
    // without a name.
    nameWidth = it != measurements.end() ? it->second.nameWidth : 0;
    text = juce::String::fromUTF8(r->text);
}

void RuvWindowEventViewerModel::getBadgeForRow(int row, long &badge)
{
    Postrow *r = getRow(row);
    badge = r ? static_cast<long>(r->badge) : 0;
}

int RuvWindowEventViewerModel::getLinesForRow(int row)
{
    // rowLines runs parallel to shownRows; whatever changes the length of one must change the
    // other.
    if (row < 0 || row >= static_cast<int>(rowLines.size())) return 0;
    return rowLines[static_cast<size_t>(row)];
}

// ---- filters ------------------------------------------------------------------------------

void RuvWindowEventViewerModel::checkForRegularExpression()
{
    if (regularExpression) object_free(regularExpression);
    regularExpression = nullptr;
    const int n = textFilter.length();
    // More than two characters are required, so "//" is searched for as plain text rather than
    // compiled as an empty pattern.
    if (n > 2 && textFilter.startsWithChar('/') && textFilter.endsWithChar('/')) {
        // A pattern that does not compile (its error is posted) leaves the filter a
        // plain text.
        ruvpcre_init();
        t_ruvpcre *pattern = ruvpcre_new(nullptr, nullptr);
        // The slashes are cut off: "/ab+/" has length 5, and substring(1, 4) gives "ab+".
        // Ownership passes to regularExpression only when this succeeds; otherwise the new object
        // is freed below.
        if (pattern && ruvpcre_set(pattern, textFilter.substring(1, n - 1).toRawUTF8()) == 0)
            regularExpression = reinterpret_cast<object *>(pattern);
        else if (pattern)
            object_free(pattern);
    }
}

void RuvWindowEventViewerModel::setTextFilter(const juce::String &text)
{
    // Setting the same text again costs nothing, but it also does not refilter; use
    // filterChanged() for that.
    if (text == textFilter) return;
    textFilter = text;
    lowerFilter.clear();
    // The slashes stay in the folded text, so a pattern that fails to compile is looked for
    // literally, slashes included.
    for (const char *p = text.toRawUTF8(); *p; ++p) lowerFilter += fold(*p);
    // Must come before filterChanged(), whose row tests use whichever of the pattern or the folded
    // text is in force.
    checkForRegularExpression();
    filterChanged();
}

bool RuvWindowEventViewerModel::matches(const char *text) const
{
    // A compiled pattern replaces the substring test entirely and sees the text unfolded, so its
    // case rules are its own.
    if (regularExpression) {
        atomarray *found = nullptr;
        const long matched =
            ruvpcre_execute(reinterpret_cast<t_ruvpcre *>(regularExpression), text, &found, nullptr);
        // The match results are not wanted, but the call may hand back an array that has to be
        // freed here.
        if (found) object_free(found);
        return matched == 0;
    }
    return contains_folded(text, lowerFilter);
}

bool RuvWindowEventViewerModel::performFilter(Postrow *row)
{
    if (!row) return false;
    if (textFilter.isNotEmpty()) {
        const bool named = row->refname && row->refname->name[0];
        // A hit in either the name or the text is enough; a row without a name is judged by its
        // text alone.
        if (!(named && matches(row->refname->name)) && !matches(row->text)) return false;
    }
    // -1 lets every kind through.
    if (kindFilter != -1 && row->kind != kindFilter) return false;
    // Without a patcher, class or object filter the row's object is never looked up, so rows whose
    // object is gone still show. Once one of these is set, such rows are dropped.
    if (patcherList.empty() && classList.empty() && objectList.empty() && !currentPatcher) return true;
    object *obj = postrow_getobject(row);
    if (!obj) return false;
    object *patcher = object_patcher(obj);
    const bool listed = std::find(patcherList.begin(), patcherList.end(), patcher) != patcherList.end();
    // The current patcher and the list add up: with A current and B listed, rows from both pass.
    // Without a current patcher, an empty list admits every patcher.
    if (currentPatcher) {
        if (patcher != currentPatcher && !listed) return false;
    } else if (!patcherList.empty() && !listed) {
        return false;
    }
    // Class names are compared as symbol pointers. Entries within a list are alternatives, but the
    // patcher, class and object tests must all pass.
    if (!classList.empty() &&
        std::find(classList.begin(), classList.end(), object_classname(obj)) == classList.end())
        return false;
    if (!objectList.empty() && std::find(objectList.begin(), objectList.end(), obj) == objectList.end())
        return false;
    return true;
}

// Tests store rows from first up to but not including end, and appends those that pass. Ranges
// must therefore be given in rising order without overlap, or shown rows come out of order or
// twice. It does not move storeWatermark; the caller has to.
void RuvWindowEventViewerModel::applyFilter(int first, int end)
{
    const int count = static_cast<int>(ruvwindow_getsize(console));
    end = std::min(end, count);
    for (int i = std::max(first, 0); i < end; ++i) {
        Postrow *row = ruvwindow_getrow(console, i);
        if (performFilter(row)) add(row);
    }
}

void RuvWindowEventViewerModel::filterChanged()
{
    // The shown rows are rebuilt from nothing, so an index taken before this call may mean another
    // row after it.
    shownRows.clear();
    rowLines.clear();
    const int count = static_cast<int>(ruvwindow_getsize(console));
    // Measurements of rows that have left the store go with them.
    if (!measurements.empty()) {
        // The keys are bare addresses, so a leftover entry could be taken for a later row at the
        // same address. Rows still in the store keep their entry even when filtered out, which
        // saves measuring them again when the filter is lifted.
        std::unordered_map<Postrow *, PRCache> kept;
        kept.reserve(measurements.size());
        for (int i = 0; i < count; ++i) {
            Postrow *row = ruvwindow_getrow(console, i);
            if (auto it = measurements.find(row); it != measurements.end()) kept.emplace(*it);
        }
        measurements.swap(kept);
    }
    applyFilter(0, count);
    // Counts the store rows already offered to the filter, not the rows shown.
    storeWatermark = count;
}

// Leaves the text, the kind and the current patcher alone, and does not refilter; filterChanged()
// has to follow for the list to change.
void RuvWindowEventViewerModel::clearFilterList()
{
    patcherList.clear();
    classList.clear();
    objectList.clear();
}

// ---- measuring ----------------------------------------------------------------------------

void RuvWindowEventViewerModel::add(Postrow *row)
{
    shownRows.push_back(row);
    auto it = measurements.find(row);
    if (it == measurements.end()) it = measurements.emplace(row, measure(row)).first;
    // Pushed in the same call as the row itself, which keeps the two vectors in step.
    rowLines.push_back(calculateRowLines(row, it->second));
}

// Measures a row as if it had unlimited width. Nothing here depends on the destination width, so a
// result stays good until the font changes.
PRCache RuvWindowEventViewerModel::measure(Postrow *row)
{
    PRCache m;
    const char *name = row->refname ? row->refname->name : "";
    // A lower limit on the badge's width, so that a single digit does not make it narrower than it
    // is tall.
    const float badgeHeight = font.getHeight() * 1.5f * 0.7f;
    if (fixedWidth) {
        // Widths are counted, not laid out: at 7 pixels a character, a five-letter name takes (5 +
        // 3) * 7 = 56.
        if (name[0]) m.nameWidth = (juce::String::fromUTF8(name).length() + 3) * characterWidth;
        // With 7-pixel characters and a font height of 12, badge 12 takes max(2 * 7 + 4, 12.6) + 5
        // = 23, which brings the 56 above to 79.
        if (row->badge)
            m.nameWidth +=
                std::max(badge_digits(static_cast<long>(row->badge)) * characterWidth + 4, badgeHeight) + 5;
        m.textWidth = static_cast<int>(std::ceil(longest_line_chars(row->text) * characterWidth));
        return m;
    }
    if (!boldValid) {
        boldFont = font.boldened();
        boldValid = true;
    }
    const juce::Font &bold = boldFont;
    if (name[0]) {
        // Rows that share a name symbol share one measured width. The badge differs by row, so it
        // is added to the copy in m and never to this cache.
        auto it = nameWidths.find(row->refname);
        if (it == nameWidths.end())
            it = nameWidths
                     .emplace(row->refname, bold.getStringWidthFloat(juce::String::fromUTF8(name) +
                                                                     juce::String::fromUTF8(kBullet)))
                     .first;
        m.nameWidth = it->second;
    }
    if (row->badge) {
        const float digits = bold.getStringWidthFloat(juce::String(static_cast<juce::int64>(row->badge)));
        m.nameWidth += std::max(digits + 4, bold.getHeight() * 1.5f * 0.7f) + 5;
    }
    const juce::String text = juce::String::fromUTF8(row->text);
    // Text with line feeds needs a layout to find its widest line; the huge width keeps it from
    // wrapping anywhere else. Single lines take the cheaper string width.
    if (std::strchr(row->text, '\n'))
        m.textWidth = static_cast<int>(std::ceil(laid_out_bounds(font, text, 32767).getWidth()));
    else
        m.textWidth = static_cast<int>(std::ceil(font.getStringWidthFloat(text)));
    return m;
}

int RuvWindowEventViewerModel::calculateRowLines(Postrow *row, const PRCache &m) const
{
    float margin = kMarginBase;
    if (showTimes) margin += timeStampWidth + 12;
    // The quick way out for rows that fit. With a width of 500, no time stamps, a name of 79 and
    // text of 300, 485 > 379 holds, so only line feeds add lines and no layout is made.
    if (destinationWidth - margin > m.nameWidth + m.textWidth) return 1 + count_linefeeds(row->text);
    // Text wraps in the space right of the name. A name wider than the row would make this
    // negative, so it is held to at least 1.
    const float width = std::max(1.0f, destinationWidth - (margin + m.nameWidth));
    const auto bounds = laid_out_bounds(font, juce::String::fromUTF8(row->text), width);
    // The added 1 absorbs a height slightly short of a whole line: at a font height of 12, 35.5
    // gives 36.5 / 12, or 3 lines. Empty text still takes one line.
    return std::max(1, static_cast<int>((bounds.getHeight() + 1) / font.getHeight()));
}

// Recomputes line counts only; the cached measurements do not depend on the row width and are
// reused.
void RuvWindowEventViewerModel::widthChanged()
{
    for (size_t i = 0; i < shownRows.size(); ++i) {
        auto it = measurements.find(shownRows[i]);
        if (it == measurements.end()) it = measurements.emplace(shownRows[i], measure(shownRows[i])).first;
        rowLines[i] = calculateRowLines(shownRows[i], it->second);
    }
}

// Drops everything measured with the old font and measures the shown rows again. Line counts are
// left stale, so widthChanged() has to follow, as it does in setFont().
void RuvWindowEventViewerModel::fontChanged()
{
    boldValid = false;
    measurements.clear();
    nameWidths.clear();
    // One fixed label sets the width, so the text's wrapping does not shift as stamps age.
    timeStampWidth = font.getStringWidthFloat(">5 mins");
    for (Postrow *row : shownRows) measurements.emplace(row, measure(row));
}

void RuvWindowEventViewerModel::setFont(juce::Font f)
{
    font = f;
    fixedWidth = font_isfixedwidth(font);
    // Set before fontChanged(), because measure() multiplies by it for fixed-width fonts.
    if (fixedWidth) characterWidth = font.getStringWidthFloat("m");
    fontChanged();
    widthChanged();
}

void RuvWindowEventViewerModel::setDestinationWidth(int width)
{
    // Repeated calls with an unchanged width return before the costly pass over every shown row.
    if (width == destinationWidth) return;
    destinationWidth = width;
    widthChanged();
}

// ---- time stamps --------------------------------------------------------------------------

juce::String RuvWindowEventViewerModel::getTimeStampForRow(int row)
{
    Postrow *r = getRow(row);
    if (!r) return {};
    double now = 0;
    clock_getftime(&now);
    // Times are in milliseconds, and the age is worked out at each call, so the same row gives a
    // different text later.
    const double minutes = (now - r->time) / 60000.0;
    if (minutes < 0.5) return "< 30 s";
    if (minutes < 1) return "< 1 min";
    if (minutes < 2) return "1 min";
    // Fractions are cut off: 150000 ms is 2.5 minutes and reads "2 mins". Exactly 5 still reads "5
    // mins"; anything above falls through.
    if (minutes <= 5) return juce::String(static_cast<int>(minutes)) + " mins";
    return ">5 mins";
}

// ---- the box ------------------------------------------------------------------------------

// Without a box the colours stay at their defaults, and gestures go nowhere.
juce::Colour RuvWindowEventViewerModel::askColour(const char *message, int row)
{
    jrgba c{0, 0, 0, 1};
    // The row index travels in a pointer-sized argument, and the box writes its answer into c,
    // which otherwise stays opaque black.
    if (box) object_method(box, gensym(message), reinterpret_cast<void *>(static_cast<intptr_t>(row)), &c);
    return to_colour(c);
}

void RuvWindowEventViewerModel::getBackgroundRowColor(int row, juce::Colour &c)
{
    c = askColour("background", row);
}

void RuvWindowEventViewerModel::getTextRowColor(int row, juce::Colour &c)
{
    c = askColour("textcolor", row);
}

void RuvWindowEventViewerModel::getObjectTextColor(int row, bool highlighted, juce::Colour &c)
{
    jrgba name{0, 0, 0, 1}, hilite{0, 0, 0, 1};
    if (box)
        object_method(box, gensym("name_textcolor"), reinterpret_cast<void *>(static_cast<intptr_t>(row)),
                      &name, &hilite);
    // The highlight colour needs a row whose object can still be found; other rows keep the plain
    // name colour even when highlighted.
    c = to_colour(highlighted && postrow_getobject(getRow(row)) ? hilite : name);
}

void RuvWindowEventViewerModel::getBackgroundColor(juce::Colour &c)
{
    jrgba bg{1, 1, 1, 1};
    long ac = 4;
    atom av[4];
    atom *avp = av;
    // White stays unless the attribute is read without error and gives at least four components.
    if (box && object_attr_getvalueof(box, gensym("bgcolor"), &ac, &avp) == RUV_ERR_NONE && ac >= 4)
        bg = {atom_getfloat(&avp[0]), atom_getfloat(&avp[1]), atom_getfloat(&avp[2]), atom_getfloat(&avp[3])};
    c = to_colour(bg);
}

void RuvWindowEventViewerModel::getSelectedBackgroundRowColor(int row, juce::Colour &c)
{
    jrgba sel{0.5, 0.6, 0.8, 1};
    long ac = 4;
    atom av[4];
    atom *avp = av;
    if (box && object_attr_getvalueof(box, gensym("selectionbg"), &ac, &avp) == RUV_ERR_NONE && ac >= 4)
        sel = {atom_getfloat(&avp[0]), atom_getfloat(&avp[1]), atom_getfloat(&avp[2]),
               atom_getfloat(&avp[3])};
    c = to_colour(sel);
    // Odd rows are slightly brighter, so neighbouring selected rows can be told apart.
    if (row % 2 == 1) c = c.brighter(0.05f);
    // The selection turns half transparent while the box reports no focus; without a box it stays
    // opaque.
    if (box && object_attr_getlong(box, gensym("focused")) == 0) c = c.withAlpha(0.5f);
}

void RuvWindowEventViewerModel::selectionChanged()
{
    if (box) object_method(box, gensym("selectionchanged"));
}

void RuvWindowEventViewerModel::rowClicked(int row, const juce::MouseEvent &e)
{
    // Plain clicks send nothing from here; only a right click or a click with Ctrl asks for the
    // menu.
    if (!(e.mods.isCtrlDown() || e.mods.isRightButtonDown())) return;
    const auto at = e.getScreenPosition();
    // Sends the row itself, null when the index has none, and the position in screen coordinates.
    // The double click below sends the index instead.
    if (box)
        object_method(box, gensym("contextmenu"), getRow(row),
                      reinterpret_cast<void *>(static_cast<intptr_t>(at.x)),
                      reinterpret_cast<void *>(static_cast<intptr_t>(at.y)));
}

void RuvWindowEventViewerModel::rowDoubleClicked(int row)
{
    if (box)
        object_method(box, gensym("rowdoubleclicked"), reinterpret_cast<void *>(static_cast<intptr_t>(row)));
}

void RuvWindowEventViewerModel::mouseIsOverRow(int row)
{
    Postrow *r = getRow(row);
    // An index without a row still sends the message, with a null object, so the box also hears
    // that the pointer is over no row.
    if (box) object_method(box, gensym("tinge"), r ? postrow_getobject(r) : nullptr);
}

void RuvWindowEventViewerModel::openFiles(const juce::StringArray &paths)
{
    for (const juce::String &p : paths) {
        // Only documents open from here: a bundle runs code as it loads.
        if (p.endsWithIgnoreCase(".rvq") || p.endsWithIgnoreCase(".rvq/") || p.endsWithIgnoreCase(".so")) {
            error("%s: bundles are not opened by dropping them on the console", p.toRawUTF8());
            continue;
        }
        short path = 0;
        char filename[MAX_PATH_CHARS] = {0};
        // A name that cannot be resolved is skipped without a message, and the remaining files are
        // still opened.
        if (path_frompathname(p.toRawUTF8(), &path, filename) != 0) continue;
        dropload(filename, path);
    }
}
