#include "services/text/xml_events.hpp"

#include <expat.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "services/text/text_rules.hpp"

namespace quorvane::xml {

std::string_view local_name(std::string_view name) {
    auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view trim(std::string_view text) { return trim_white_space(text); }

std::optional<std::string_view> StartTag::attribute(std::string_view attr) const {
    for (const char** a = attrs; a != nullptr && a[0] != nullptr; a += 2) {
        if (attr == a[0]) return std::string_view(a[1]);
    }
    return std::nullopt;
}

std::optional<std::string_view> StartTag::raw_attribute(std::string_view attr) const {
    // The tag has passed expat's checks, so it is `<name (S attr S? = S? quoted)* S? /?>`.
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t i = 1 + name.size();
    while (i < raw.size()) {
        while (i < raw.size() && is_space(raw[i])) ++i;
        if (i >= raw.size() || raw[i] == '/' || raw[i] == '>') break;
        std::size_t name_start = i;
        while (i < raw.size() && raw[i] != '=' && !is_space(raw[i])) ++i;
        std::string_view attr_name = raw.substr(name_start, i - name_start);
        while (i < raw.size() && raw[i] != '=') ++i;
        ++i;
        while (i < raw.size() && is_space(raw[i])) ++i;
        if (i >= raw.size()) break;
        char quote = raw[i++];
        std::size_t value_start = i;
        while (i < raw.size() && raw[i] != quote) ++i;
        if (i >= raw.size()) break;
        if (attr_name == attr) return raw.substr(value_start, i - value_start);
        ++i;
    }
    return std::nullopt;
}

namespace {

struct Reader {
    Reader(std::string_view b, Handler& h, EmptyElements e) : bytes(b), handler(h), empty(e) {}
    std::string_view bytes;
    Handler& handler;
    EmptyElements empty;
    XML_Parser parser = nullptr;
    std::string run;
    bool run_dropped = false;  // the run held an entity reference that is not replaced
    bool in_cdata = false;
    int depth = 0;
    std::size_t run_end = 0;  // byte offset just past the last piece of the pending run

    void flush() {
        if (!run.empty() && !run_dropped) handler.text(run);
        run.clear();
        run_dropped = false;
    }

    static Reader& of(void* data) { return *static_cast<Reader*>(data); }

    static void on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
        auto& r = of(data);
        r.flush();
        ++r.depth;
        auto index = static_cast<std::size_t>(XML_GetCurrentByteIndex(r.parser));
        auto count = static_cast<std::size_t>(XML_GetCurrentByteCount(r.parser));
        std::string_view raw = index + count <= r.bytes.size() ? r.bytes.substr(index, count) : std::string_view();
        bool is_empty = raw.size() >= 2 && raw[raw.size() - 2] == '/';
        if (is_empty && r.empty == EmptyElements::Ignore) return;
        StartTag tag{name, local_name(name), raw, attrs};
        r.handler.start_element(tag);
    }

    static void on_end(void* data, const XML_Char* name) {
        auto& r = of(data);
        r.flush();
        --r.depth;
        // Expat reports the end of an empty-element tag with no bytes of its own.
        bool is_empty = XML_GetCurrentByteCount(r.parser) == 0;
        if (is_empty && r.empty == EmptyElements::Ignore) return;
        r.handler.end_element(local_name(name));
    }

    static void on_chars(void* data, const XML_Char* s, int len) {
        auto& r = of(data);
        if (r.in_cdata) return;
        r.run.append(s, static_cast<std::size_t>(len));
        r.run_end = static_cast<std::size_t>(XML_GetCurrentByteIndex(r.parser) + XML_GetCurrentByteCount(r.parser));
    }

    // Reached, among others, by references to entities that are not expanded (the default handler being
    // set keeps expat from expanding a document's own internal entities).
    static void on_default(void* data, const XML_Char* s, int len) {
        auto& r = of(data);
        if (r.depth > 0 && len > 0 && s[0] == '&') r.run_dropped = true;
    }

    static void on_skipped(void* data, const XML_Char* /*name*/, int is_parameter_entity) {
        auto& r = of(data);
        if (!is_parameter_entity && r.depth > 0) r.run_dropped = true;
    }

    static void on_markup(void* data) { of(data).flush(); }
    static void on_comment(void* data, const XML_Char*) { on_markup(data); }
    static void on_pi(void* data, const XML_Char*, const XML_Char*) { on_markup(data); }
    static void on_cdata_start(void* data) {
        on_markup(data);
        of(data).in_cdata = true;
    }
    static void on_cdata_end(void* data) {
        of(data).in_cdata = false;
        on_markup(data);
    }
    static void on_doctype_start(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        on_markup(data);
    }
    static void on_xml_decl(void* data, const XML_Char*, const XML_Char*, int) { on_markup(data); }
    // Nothing outside the document is ever loaded: every external entity, the foreign DTD included, is read
    // as if it were empty. Reading the empty subset is what lets undefined entities be skipped, not fatal.
    static int on_external_entity(XML_Parser parser, const XML_Char* context, const XML_Char*, const XML_Char*,
                                  const XML_Char*) {
        XML_Parser sub = XML_ExternalEntityParserCreate(parser, context, nullptr);
        if (sub == nullptr) return XML_STATUS_ERROR;
        XML_Parse(sub, "", 0, XML_TRUE);
        XML_ParserFree(sub);
        return XML_STATUS_OK;
    }
};

struct ParserFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

}  // namespace

bool read_events(std::string_view bytes, Handler& handler, EmptyElements empty, std::string* fault) {
    // The encoding is fixed to UTF-8 whatever the document declares.
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(XML_ParserCreate("UTF-8"));
    if (!parser) throw std::bad_alloc();
    Reader reader(bytes, handler, empty);
    reader.parser = parser.get();
    XML_Parser p = parser.get();
    XML_SetUserData(p, &reader);
    XML_SetElementHandler(p, &Reader::on_start, &Reader::on_end);
    XML_SetCharacterDataHandler(p, &Reader::on_chars);
    XML_SetDefaultHandler(p, &Reader::on_default);
    XML_SetSkippedEntityHandler(p, &Reader::on_skipped);
    XML_SetCommentHandler(p, &Reader::on_comment);
    XML_SetProcessingInstructionHandler(p, &Reader::on_pi);
    XML_SetCdataSectionHandler(p, &Reader::on_cdata_start, &Reader::on_cdata_end);
    XML_SetStartDoctypeDeclHandler(p, &Reader::on_doctype_start);
    XML_SetXmlDeclHandler(p, &Reader::on_xml_decl);
    XML_SetExternalEntityRefHandler(p, &Reader::on_external_entity);
    // As if the document had an external subset that is never read: a reference to an entity nobody
    // declared is then skipped (and its run dropped) instead of ending the reading.
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_UNLESS_STANDALONE);
    XML_UseForeignDTD(p, XML_TRUE);

    // Fed in pieces that fit expat's int length; byte indexes stay absolute across pieces.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    std::size_t offset = 0;
    bool ok = true;
    do {
        std::size_t len = std::min(kPiece, bytes.size() - offset);
        bool final = offset + len == bytes.size();
        if (XML_Parse(p, bytes.data() + offset, static_cast<int>(len), final ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        offset += len;
    } while (offset < bytes.size());

    if (ok) {
        reader.flush();
        return true;
    }
    if (fault != nullptr) {
        // Expat counts lines from 1 and columns from 0; both are shown counted from 1.
        *fault = std::string(XML_ErrorString(XML_GetErrorCode(p))) + " at line " +
                 std::to_string(XML_GetCurrentLineNumber(p)) + ", column " +
                 std::to_string(XML_GetCurrentColumnNumber(p) + 1);
    }
    // A run followed by faulty markup (or by the end of the input) was a complete run; one cut off by a
    // fault inside the text itself (a stray "&", a byte that is not UTF-8) is dropped.
    if (reader.run_end >= bytes.size() || bytes[reader.run_end] == '<') reader.flush();
    return false;
}

}  // namespace quorvane::xml
