/*
 * Pins down the event stream that xml::read_events hands to a handler, by flattening it into one
 * string and comparing that with a literal. The XmlEvents tests on documents go through events(),
 * which runs a fresh Recorder over the text and returns its log, so the order, splitting and
 * omission of events show up in a single comparison. A reading that stops early is visible just as
 * a shorter log, since events() returns nothing else. xml::trim is checked separately, on plain
 * strings.
 */
#include "services/text/xml_events.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "readers/reader_support.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

// Writes the events as one line: S(name) for a start, E(name) for an end, T[text] for a run.
class Recorder final : public xml::Handler {
public:
    std::string log;
    // unitCode is the one attribute that reaches the log, so others, such as r='A1' in the
    // empty-element test, leave no trace in the expected strings.
    void start_element(const xml::StartTag& tag) override {
        log += "S(" + std::string(tag.local);
        if (auto unit = tag.raw_attribute("unitCode")) log += " unitCode=" + std::string(*unit);
        log += ")";
    }
    void end_element(std::string_view local) override { log += "E(" + std::string(local) + ")"; }
    void text(std::string_view run) override { log += "T[" + std::string(run) + "]"; }
};

std::string events(std::string_view doc, xml::EmptyElements empty = xml::EmptyElements::Ignore) {
    Recorder r;
    xml::read_events(doc, r, empty);
    return r.log;
}

TEST(XmlEvents, ReadingRules) {
    struct Case {
        const char* what;
        const char* doc;
        const char* expected;
    };
    // A dropped run differs from a reading that ends: after "x &nbsp; y" the log goes on with
    // E(a)S(b), while after "A & B" it stops at S(a), without even the E(a).
    const Case cases[] = {
        {"prefixes are dropped, any prefix or none", "<a:r xmlns:a='u'><cbc:ID>1</cbc:ID><x:y:ID>2</x:y:ID></a:r>",
         "S(r)S(ID)T[1]E(ID)S(y:ID)T[2]E(y:ID)E(r)"},
        {"predefined entities and character references are replaced", "<r>A &amp; B &lt;&#65;&#x42;&gt;</r>",
         "S(r)T[A & B <AB>]E(r)"},
        {"a run with an undefined entity is dropped whole, reading goes on", "<r><a>x &nbsp; y</a><b>ok</b></r>",
         "S(r)S(a)E(a)S(b)T[ok]E(b)E(r)"},
        {"entities of the document's own DTD are never expanded",
         "<!DOCTYPE r [<!ENTITY e 'EXPANDED'>]><r><a>x&e;</a><b>ok</b></r>", "S(r)S(a)E(a)S(b)T[ok]E(b)E(r)"},
        {"an empty-element tag is ignored", "<r><ID/><b>x</b></r>", "S(r)S(b)T[x]E(b)E(r)"},
        {"CDATA, comments and instructions split runs and give none", "<r>a<![CDATA[zz]]>b<!--c-->c<?p x?>d</r>",
         "S(r)T[a]T[b]T[c]T[d]E(r)"},
        {"raw attribute values keep their references", "<r><q unitCode=\"K&amp;G\" x='1'>3</q></r>",
         "S(r)S(q unitCode=K&amp;G)T[3]E(q)E(r)"},
        {"a mismatched end tag ends the reading, keeping what was read", "<r><a>one</a><b>two</c><d>no</d></r>",
         "S(r)S(a)T[one]E(a)S(b)T[two]"},
        {"input that breaks off keeps its last run", "<r><a>one</a><b>tw", "S(r)S(a)T[one]E(a)S(b)T[tw]"},
        {"a stray ampersand ends the reading and drops its run", "<r><a>A & B</a><b>x</b></r>", "S(r)S(a)"},
        {"bytes that are not UTF-8 end the reading and drop their run", "<r><a>ok</a><b>\xff\xfe</b></r>",
         "S(r)S(a)T[ok]E(a)S(b)"},
        {"the declared encoding is not followed", "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xc3\xa9</r>",
         "S(r)T[\xc3\xa9]E(r)"},
        {"not XML at all", "%PDF-1.7\n%\xe2\xe3\xcf\xd3", ""},
        {"empty input", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(events(c.doc), c.expected) << c.what;
}

TEST(XmlEvents, EmptyElementsCanBeReadAsStartAndEnd) {
    EXPECT_EQ(events("<r><c r='A1'/></r>", xml::EmptyElements::StartAndEnd), "S(r)S(c)E(c)E(r)");
}

TEST(XmlEvents, NothingOutsideTheDocumentIsRead) {
    test::TempDir dir;
    auto secret = dir.path() / "secret.txt";
    // The file exists and holds a recognisable marker, so a reader that resolved the entity would
    // put TOP-SECRET in the log.
    test::write_bytes(secret, "TOP-SECRET");
    std::string url = "file://" + secret.string();
    std::string doc = "<!DOCTYPE r [<!ENTITY x SYSTEM '" + url + "'>]><r><a>&x;</a><b>ok</b></r>";
    EXPECT_EQ(events(doc), "S(r)S(a)E(a)S(b)T[ok]E(b)E(r)");
    // Here just the marker's absence is checked, which leaves open how the reference to x is
    // reported when the DTD is external.
    std::string external_dtd = "<!DOCTYPE r SYSTEM '" + url + "'><r><a>&x;</a></r>";
    EXPECT_EQ(events(external_dtd).find("TOP-SECRET"), std::string::npos);
}

TEST(XmlEvents, EntityExpansionCannotBlowUp) {
    // Ten levels of ten references each: 10^10 letters if it were expanded.
    std::string doc = "<!DOCTYPE r [<!ENTITY a 'aaaaaaaaaa'>";
    // Each entity is ten references to the one before it: a is 10 letters, b is 100, c is 1000,
    // and so on up to k.
    for (char c = 'b'; c <= 'k'; ++c) {
        doc += std::string("<!ENTITY ") + c + " '";
        // c - 1 is an int, so the cast is needed to get back a letter, the name of the previous
        // entity.
        for (int i = 0; i < 10; ++i) doc += std::string("&") + static_cast<char>(c - 1) + ";";
        doc += "'>";
    }
    doc += "]><r><a>&k;</a><b>ok</b></r>";
    EXPECT_EQ(events(doc), "S(r)S(a)E(a)S(b)T[ok]E(b)E(r)");
}

TEST(XmlEvents, TrimTakesUnicodeWhiteSpace) {
    // White space inside the text stays; just the two ends are cut.
    EXPECT_EQ(xml::trim(" \t\n a b \r"), "a b");
    EXPECT_EQ(xml::trim("\xc2\xa0\xe2\x80\x83x\xe3\x80\x80"), "x");  // NBSP, EM SPACE, IDEOGRAPHIC SPACE
    EXPECT_EQ(xml::trim("\xe2\x80\x8bx"), "\xe2\x80\x8bx");          // ZERO WIDTH SPACE is not white space
    EXPECT_EQ(xml::trim("   "), "");
}

}  // namespace
}  // namespace quorvane
