// The X CLIPBOARD selection on a connection of its own: texts of any size written and
// read byte for byte (large ones in increments), the targets another program offers,
// and a count of the selection's changes of owner made by other windows (from the
// XFixes extension). Main thread only; the toolkit's message loop serves the requests
// of other programs while this process owns the selection.
#pragma once

#include <optional>
#include <string>

// True when the display, the X library and the XFixes extension are all there (the
// connection is opened on the first call).
bool xselection_available();
// Makes this process the owner, offering the bytes as UTF-8 text. False without a
// display or when the server refused the ownership.
bool xselection_puttext(const std::string &utf8);
// The bytes of the target ("UTF8_STRING", "image/png"...) as the owner gives them;
// nothing when there is no owner, the owner refuses or does not answer in time.
std::optional<std::string> xselection_read(const char *target);
// True when the owner offers the target (asks for its list only).
bool xselection_offers(const char *target);
// Changes of owner made by other windows since the connection opened.
long xselection_foreignchanges();
