#pragma once

// A forward-only event reader over an XML document held in memory, built on expat, with the reading rules
// every reader of this program shares:
// - elements are matched by their local name (the part of the tag name after its first ":"); prefixes and
//   namespace declarations are never resolved, so any prefix, or none, reads alike;
// - a syntax error ends the reading like the end of the input: what was reported before it stays reported;
// - only the five predefined entities and character references are replaced; a text run holding any
//   other entity reference (undefined, or declared in the document's own DTD) is dropped whole;
// - nothing outside the given bytes is ever read: no external DTD, no external entity, no network;
// - the input is read as UTF-8 whatever its declaration says.

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::xml {

// The part of a tag name after its first ":", or the whole name.
std::string_view local_name(std::string_view name);

// Trims Unicode white space (the White_Space property) from both ends of UTF-8 text.
std::string_view trim(std::string_view text);

struct StartTag {
    std::string_view name;   // the tag name as written, prefix included
    std::string_view local;  // local_name(name)
    std::string_view raw;    // the whole tag as written, from "<" to ">"
    const char** attrs;      // expat's name/value pairs, values decoded and normalised

    // The decoded value of the attribute whose full name is exactly `attr`.
    std::optional<std::string_view> attribute(std::string_view attr) const;
    // The value of that attribute exactly as written between its quotes (no entity replaced).
    std::optional<std::string_view> raw_attribute(std::string_view attr) const;
};

class Handler {
public:
    virtual ~Handler() = default;
    virtual void start_element(const StartTag& tag) = 0;
    virtual void end_element(std::string_view local) = 0;
    // One run of character data between two pieces of markup, entities replaced, not trimmed. CDATA
    // sections, comments and processing instructions are markup: they end a run and give none of their own.
    virtual void text(std::string_view run) = 0;
};

enum class EmptyElements {
    // An empty-element tag ("<x/>") is an event of its own that these readers ignore: neither handler runs.
    Ignore,
    // An empty-element tag is reported as a start followed by an end, as XML means it.
    StartAndEnd,
};

// Reads the document and reports its events in order. Returns true when the input was read to its end
// without a fault, false when a syntax error ended it early; then `fault`, when given, receives what the
// error was and where ("mismatched tag at line 3, column 7"). Never throws for content.
bool read_events(std::string_view bytes, Handler& handler, EmptyElements empty, std::string* fault = nullptr);

}  // namespace quorvane::xml
