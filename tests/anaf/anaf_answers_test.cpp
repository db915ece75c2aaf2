// The readings of the tax authority's answers: upload, validation, upload status in its JSON and XML
// forms, the message list, and the small text helpers they share.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "services/anaf/anaf_client.hpp"

namespace quorvane {
namespace {

using Json = nlohmann::json;
using Opt = std::optional<std::string>;

// The cases pin a plain text match of the name, an equals sign and a double quote with nothing
// between them, not real XML parsing. Single quotes, blanks around the equals sign, other letter
// case and a missing closing quote all give no value. Entities come back undecoded and trailing
// blanks are kept.
TEST(ExtractXmlAttribute, FindsTheFirstExactDoubleQuotedValue) {
    // The wanted value is optional so that an attribute present but empty ("") stays distinct from
    // one that is not found.
    const std::tuple<const char*, const char*, Opt> cases[] = {
        {R"(<h index_incarcare="12345" ExecutionStatus="0"/>)", "index_incarcare", "12345"},
        {R"(<h ExecutionStatus=""/>)", "ExecutionStatus", ""},
        {R"(<h ExecutionStatus='0'/>)", "ExecutionStatus", std::nullopt},
        {R"(<h ExecutionStatus = "0"/>)", "ExecutionStatus", std::nullopt},
        {R"(<h a="1" a="2"/>)", "a", "1"},
        // A longer name that ends with the sought one and stands first is matched first.
        {R"(<h my_index_incarcare="9" index_incarcare="1"/>)", "index_incarcare", "9"},
        {R"(<h ExecutionStatus="0)", "ExecutionStatus", std::nullopt},
        {R"(<h executionstatus="0"/>)", "ExecutionStatus", std::nullopt},
        {R"(<h v="a &amp; b "/>)", "v", "a &amp; b "},
    };
    for (const auto& [text, name, want] : cases) EXPECT_EQ(extract_xml_attribute(text, name), want) << text;
}

// Success needs both a good HTTP status and an ExecutionStatus of exactly "0": "00" and " 0" are
// refusals. The index is read independently of that verdict, so the 201 case fails yet still
// reports "7". With status 500 the body is not interpreted at all: the accepted text yields
// neither success nor an index, and is only quoted in the message.
TEST(UploadAnswer, OutcomeByStatusAndExecutionStatus) {
    const std::string accepted =
        R"(<header xmlns="mfp:anaf:dgti:spv:respUploadFisier:v1" dateResponse="202401011200" ExecutionStatus="0" index_incarcare="12345"/>)";
    const std::string refused =
        R"(<header xmlns="mfp:anaf:dgti:spv:respUploadFisier:v1" ExecutionStatus="1"><Errors errorMessage="Fisierul transmis nu este valid."/></header>)";
    struct Case {
        int status;
        std::string text;
        bool success;
        Opt index;
        std::string message;
    };
    const Case cases[] = {
        {200, accepted, true, "12345", "Încărcat cu succes în SPV"},
        {200, refused, false, std::nullopt, "Răspuns ANAF: " + refused},
        {200, R"(<header ExecutionStatus="0"/>)", true, std::nullopt, "Încărcat cu succes în SPV"},
        {201, R"(<header ExecutionStatus="00" index_incarcare="7"/>)", false, "7",
         R"(Răspuns ANAF: <header ExecutionStatus="00" index_incarcare="7"/>)"},
        {200, R"(<header ExecutionStatus=" 0"/>)", false, std::nullopt,
         R"(Răspuns ANAF: <header ExecutionStatus=" 0"/>)"},
        {200, "<html>firewall</html>", false, std::nullopt, "Răspuns ANAF: <html>firewall</html>"},
        {401, "", false, std::nullopt, "Upload failed (401 Unauthorized): "},
        {500, accepted, false, std::nullopt, "Upload failed (500 Internal Server Error): " + accepted},
    };
    for (const auto& c : cases) {
        // The status text is number and reason together, as it is quoted in the "Upload failed
        // (...)" messages. The " OK" given to 201 never shows, because the expected messages for
        // 2xx answers quote only the body.
        const std::string status_text = std::to_string(c.status) + (c.status == 401   ? " Unauthorized"
                                                                    : c.status == 500 ? " Internal Server Error"
                                                                                      : " OK");
        const UploadResponse r = read_upload_answer(c.status, status_text, c.text);
        EXPECT_EQ(r.success, c.success) << c.text;
        EXPECT_EQ(r.index_incarcare, c.index) << c.text;
        EXPECT_EQ(r.message, c.message);
    }
}

// The findings can outweigh the stated verdict: "nok" with nothing but warnings is valid, while
// "ok" with an error stays valid but carries the error as its message. A finding that holds both
// markers counts as an error, and one with neither marker is not counted, hence one warning out of
// two findings. An answer whose state is not recognised, such as "OK" in capitals, is invalid and
// returned whole.
TEST(ValidationAnswer, VerdictByStateErrorsAndWarnings) {
    const std::string e1 = "E: [BR-RO-030] FailedAssert moneda";
    const std::string e2 = "E: [BR-CO-15] FailedAssert total";
    const std::string w = "W: SuccessfulReport info";
    // Builds the service's JSON shape. The "OK" case calls it twice, once for the input and once
    // for the expected message, which must then agree byte for byte.
    auto answer = [](const char* stare, std::vector<std::string> messages) {
        Json list = Json::array();
        for (auto& m : messages) list.push_back({{"message", m}});
        return Json{{"stare", stare}, {"Messages", list}, {"trace_id", "t"}}.dump();
    };
    const std::string html = "<html><body>Internal error</body></html>";
    const std::tuple<std::string, bool, std::string> cases[] = {
        {answer("ok", {}), true, "XML valid"},
        {answer("nok", {e1, e2}), false, e1 + "\n---\n" + e2},
        {answer("nok", {w, w}), true, "XML valid (cu 2 avertismente)"},
        {answer("ok", {e1}), true, e1},
        {answer("ok", {w, "other finding"}), true, "XML valid (cu 1 avertismente)"},
        {answer("nok", {"FailedAssert and SuccessfulReport"}), false, "FailedAssert and SuccessfulReport"},
        {answer("OK", {}), false, answer("OK", {})},
        {R"({"stare":"nok","Messages":"Fisierul nu este XML"})", false, "Fisierul nu este XML"},
        {R"({"stare":"nok","Messages":[{"message":7},"x",{"message":"FailedAssert a"}]})", false, "FailedAssert a"},
        {R"({"stare":true})", false, R"({"stare":true})"},
        {html, false, html},
        {"", false, ""},
    };
    for (const auto& [text, valid, message] : cases) {
        const ValidationResult r = read_validation_answer(text);
        EXPECT_EQ(r.valid, valid) << text;
        EXPECT_EQ(r.message, message) << text;
    }
}

// Three outcomes are kept apart. A text "stare" is passed on as written, even "OK"; readable JSON
// or a service header without a text "stare" reads as "nok"; anything that is neither becomes
// "eroare" with the raw text under "Errors".
TEST(StatusAnswer, JsonAndXmlForms) {
    struct Case {
        std::string text;
        std::string status;
        Opt download_id;
        std::string message;
    };
    const std::string html = "<html><body>The requested URL was rejected.</body></html>";
    // The message is the answer written out again, so its keys come out in alphabetical order
    // whatever the order received. A download id may be text or a whole number, and -5 becomes
    // "-5"; a fraction, a boolean and 18446744073709551615, which is above the signed 64-bit
    // range, give no id while the status is still read.
    const Case cases[] = {
        {R"({"stare":"ok","id_descarcare":"1234"})", "ok", "1234", R"({"id_descarcare":"1234","stare":"ok"})"},
        {R"({"stare":"ok","id_descarcare":1234})", "ok", "1234", R"({"id_descarcare":1234,"stare":"ok"})"},
        {R"({"stare":"ok","id_descarcare":-5})", "ok", "-5", R"({"id_descarcare":-5,"stare":"ok"})"},
        {R"({"stare":"ok","id_descarcare":12.5})", "ok", std::nullopt, R"({"id_descarcare":12.5,"stare":"ok"})"},
        {R"({"stare":"ok","id_descarcare":true})", "ok", std::nullopt, R"({"id_descarcare":true,"stare":"ok"})"},
        {R"({"stare":"ok","id_descarcare":18446744073709551615})", "ok", std::nullopt,
         R"({"id_descarcare":18446744073709551615,"stare":"ok"})"},
        {R"({"stare":"in prelucrare"})", "in prelucrare", std::nullopt, R"({"stare":"in prelucrare"})"},
        {R"({"stare":"OK"})", "OK", std::nullopt, R"({"stare":"OK"})"},
        {R"({"error":"Unauthorized","status":401})", "nok", std::nullopt, R"({"error":"Unauthorized","status":401})"},
        {R"({"stare":3})", "nok", std::nullopt, R"({"stare":3})"},
        {R"(["ok"])", "nok", std::nullopt, R"(["ok"])"},
        {html, "eroare", std::nullopt, Json{{"Errors", html}, {"stare", "eroare"}}.dump()},
        {"", "eroare", std::nullopt, R"({"Errors":"","stare":"eroare"})"},
        // The service's own XML form.
        {R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<header xmlns="mfp:anaf:dgti:efactura:stareMesajFactura:v1" stare="ok" id_descarcare="1234"/>)",
         "ok", "1234", R"({"id_descarcare":"1234","stare":"ok"})"},
        {R"(<header xmlns="mfp:anaf:dgti:efactura:stareMesajFactura:v1" stare="in prelucrare"/>)", "in prelucrare",
         std::nullopt, R"({"stare":"in prelucrare"})"},
        {R"(<header xmlns="mfp:anaf:dgti:efactura:stareMesajFactura:v1" stare="nok" id_descarcare="77"/>)", "nok", "77",
         R"({"id_descarcare":"77","stare":"nok"})"},
        {R"(<header xmlns="mfp:anaf:dgti:efactura:stareMesajFactura:v1"><Errors errorMessage="Nu exista factura cu id_incarcare= 99"/></header>)",
         "nok", std::nullopt, R"({"Errors":"Nu exista factura cu id_incarcare= 99"})"},
        // A cut or foreign document is not the service's answer.
        {R"(<header stare="ok" id_descarcare="1)", "eroare", std::nullopt,
         Json{{"Errors", R"(<header stare="ok" id_descarcare="1)"}, {"stare", "eroare"}}.dump()},
        {R"(<html stare="ok"/>)", "eroare", std::nullopt,
         Json{{"Errors", R"(<html stare="ok"/>)"}, {"stare", "eroare"}}.dump()},
    };
    for (const auto& c : cases) {
        const StatusResponse r = read_status_answer(c.text);
        EXPECT_EQ(r.execution_status, c.status) << c.text;
        EXPECT_EQ(r.download_id, c.download_id) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
    }
}

// Each field is read on its own, so a value of the wrong type blanks that field without losing the
// entry or the rest of the list.
TEST(MessageList, ItemsAreReadKeyByKey) {
    // The fourth id, 9223372036854775808, is one above the largest signed 64-bit number and is
    // therefore dropped, whereas 512 and -7 in the second entry become text.
    const auto list = read_message_list(R"({"mesaje":[
        {"data_creare":"202401151030","cif":"RO123","id_solicitare":"5001","detalii":"Factura","tip":"FACTURA TRIMISA","id":"9001"},
        {"id":512,"id_solicitare":-7},
        {"id":12.5,"id_solicitare":true,"tip":5,"detalii":null,"cif":123,"data_creare":20240101},
        {"id":9223372036854775808},
        "not an object"
      ],"serial":"1234AA456","cui":"123","titlu":"Lista Mesaje disponibile din ultimele 60 zile"})");
    // Unusable entries keep their place as blank items, even the one that is not an object, so
    // five go in and five come out. The check is fatal because the lines below index the list.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].tip, "FACTURA TRIMISA");
    EXPECT_EQ(list[0].detalii, "Factura");
    EXPECT_EQ(list[0].id_factura, "9001");
    EXPECT_EQ(list[0].id_solicitare, "5001");
    EXPECT_EQ(list[0].cui_emitent, "RO123");
    EXPECT_EQ(list[0].data_creare, "202401151030");
    // The "cui" beside the list is not copied into the items, so the beneficiary stays unset.
    EXPECT_EQ(list[0].cui_beneficiar, std::nullopt);
    EXPECT_EQ(list[1].id_factura, "512");
    EXPECT_EQ(list[1].id_solicitare, "-7");
    EXPECT_EQ(list[1].tip, "");
    EXPECT_EQ(list[1].detalii, "");
    // Item 2 has wrong types throughout, item 3 an id out of range and item 4 is no object.
    // Missing type and details become empty text, while the ids, issuer and date become absent
    // values.
    for (int i : {2, 3, 4}) {
        EXPECT_EQ(list[i].id_factura, std::nullopt) << i;
        EXPECT_EQ(list[i].id_solicitare, std::nullopt) << i;
        EXPECT_EQ(list[i].cui_emitent, std::nullopt) << i;
        EXPECT_EQ(list[i].data_creare, std::nullopt) << i;
        EXPECT_EQ(list[i].tip, "") << i;
        EXPECT_EQ(list[i].detalii, "") << i;
    }
    // A list is taken only from an array under "mesaje" in a top-level object. An error object,
    // "mesaje" holding an object, a bare array, null, a JSON string and unreadable text all give
    // an empty list instead of an exception.
    for (const char* none : {R"({"eroare":"Nu exista mesaje in ultimele 60 zile","titlu":"Lista Mesaje"})",
                             R"({"mesaje":{}})", R"([{"tip":"x"}])", "null", "\"mesaje\"", "<html>firewall</html>", ""})
        EXPECT_TRUE(read_message_list(none).empty()) << none;
}

// Lengths count characters, not bytes: "ăî" is two characters in four UTF-8 bytes and "€" is one
// in three, so a cut by bytes would split them. Asking for more than there is returns the whole
// text.
TEST(TextHelpers, TakeCharsAndPlainFileNames) {
    EXPECT_EQ(take_chars("abc", 2), "ab");
    EXPECT_EQ(take_chars("ab", 5), "ab");
    EXPECT_EQ(take_chars("ăîș", 2), "ăî");
    EXPECT_EQ(take_chars("€x", 1), "€");
    for (const char* ok : {"9001", "abc.def", "a b"}) EXPECT_TRUE(is_plain_file_name(ok)) << ok;
    // The cases are std::string because the last one holds a zero byte, kept by the explicit
    // length 3. Built from the bare literal it would end at "a", a name that is accepted, and the
    // check would fail.
    for (const std::string& bad :
         std::vector<std::string>{"", ".", "..", "../x", "a/b", "a\\b", "C:x", std::string("a\0b", 3)})
        EXPECT_FALSE(is_plain_file_name(bad)) << bad;
}

}  // namespace
}  // namespace quorvane
