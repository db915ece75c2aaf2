/*
 * Turns stored e-invoice XML into an HTML page or a PDF file, and hands PDF files out as base64
 * text. The two reading commands get a path from their caller and resolve it against the
 * application folder before opening it. PDF generation starts from a message id instead: it takes
 * the XML path from the database, converts the file, writes the result under downloads and records
 * the new path. It locks the database twice, briefly, once before and once after that work.
 */
#include "commands/document_commands.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "commands/anaf_commands.hpp"
#include "db/database.hpp"
#include "services/anaf/anaf_transform.hpp"
#include "services/einvoice/invoice_html.hpp"
#include "services/files/atomic_write.hpp"
#include "services/files/file_names.hpp"
#include "services/files/file_read.hpp"
#include "services/files/path_guard.hpp"
#include "services/tokens/token_protection.hpp"

namespace quorvane {

// A NULL path comes back as an empty optional, which tells a message without a file from an id
// without a row, which throws.
AnafMessageXmlRow read_anaf_message_xml_row(db::Connection& conn, std::int64_t id) {
    auto stmt = conn.prepare("SELECT xml_path, firma_id FROM facturi_anaf WHERE id = ?1");
    stmt.bind(1, id);
    return db::query_row(stmt, [](const db::Statement& row) {
        return AnafMessageXmlRow{row.get_opt_text(0), row.get_int64(1)};
    });
}

std::string pdf_name_for_xml(const std::string& xml_path) {
    std::string_view p = xml_path;
    // Trailing separators and "." components name the folder before them, as the path's last name goes.
    for (;;) {
        while (!p.empty() && p.back() == '/') p.remove_suffix(1);
        // "downloads/4211.xml/./" loses its last slash, then the dot, then the slash before it,
        // and ends as "downloads/4211.xml".
        if (p == "." || p.ends_with("/.")) {
            p.remove_suffix(1);
            continue;
        }
        break;
    }
    auto slash = p.rfind('/');
    std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
    // The name is empty for "", "/" and "."; ".." needs its own test, since the split below would
    // give it the stem ".".
    if (name.empty() || name == "..") return "factura.pdf";
    // A name whose only dot is its first character is its own stem (".xml" stays ".xml").
    auto dot = name.rfind('.');
    std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
    return fit_with_tail(stem, ".pdf");
}

// Half a megabyte is added before the shift so that tenths round to the nearest: 110000000 bytes
// give 1049, shown as "104,9".
std::string viewer_size_refusal(std::uint64_t bytes, const std::string& path) {
    // Tenths of a megabyte, written the Romanian way ("104,9 MB").
    const std::uint64_t tenths = (bytes * 10 + (1 << 20) / 2) >> 20;
    return "Documentul are " + std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) +
           " MB, mai mult decât poate afișa vizualizatorul (cel mult " + std::to_string(kMaxViewedXmlBytes >> 20) +
           " MB). Deschideți-l cu alt program: " + path;
}

std::string get_invoice_html(AppState& /*state*/, std::string xml_path) {
    auto resolved = resolve_path_in_app_dir(xml_path);
    // The size is judged on the file opened, which is then the one read.
    FileHandle file = open_regular_file(resolved);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) throw AppError::io(system_message(errno));
    // The limit itself is accepted: 10485760 bytes are rendered, one more is refused.
    if (static_cast<std::uint64_t>(st.st_size) > kMaxViewedXmlBytes)
        throw AppError::custom(viewer_size_refusal(static_cast<std::uint64_t>(st.st_size), resolved.string()));
    // Reading through the descriptor reaches the file measured above even if its path now names
    // another; the handle must stay open until the read ends.
    return render_invoice_html_from_bytes(read_file_bytes("/proc/self/fd/" + std::to_string(file.get())));
}

std::string read_pdf_base64(AppState& /*state*/, std::string pdf_path) {
    auto resolved = resolve_path_in_app_dir(pdf_path);
    std::string bytes;
    try {
        bytes = read_file_bytes(resolved);
    } catch (const AppError& e) {
        // Only a failed read gets this prefix; a path refused by the resolver keeps its own
        // message.
        throw AppError::custom("Cannot read PDF file: " + e.message());
    }
    return base64_encode(bytes);
}

DownloadResponse generate_pdf(AppState& state, std::int64_t id) {
    AnafMessageXmlRow row;
    {
        auto db = state.db->lock();
        row = read_anaf_message_xml_row(*db, id);
    }
    // NULL and empty text both count as not downloaded.
    if (!row.xml_path || row.xml_path->empty()) throw AppError::custom(std::string(kXmlNotDownloaded));

    // No lock from here to the update: the file read and the conversion may take long.
    const std::string xml = read_file_bytes(*row.xml_path);
    const std::string pdf = transform_xml_to_pdf(xml);

    const std::filesystem::path folder = app_dir() / "downloads";
    std::error_code ec;
    // A folder that already exists is no error, and the error code form lets a failure leave as an
    // AppError instead of a filesystem exception.
    std::filesystem::create_directories(folder, ec);
    if (ec) throw AppError::io(system_message(ec.value()));
    const std::filesystem::path pdf_path = folder / pdf_name_for_xml(*row.xml_path);
    // The file is written before the row is updated, so a failed write leaves the stored pdf_path
    // as it was.
    write_file_atomically(pdf_path, pdf);
    const std::string pdf_text = pdf_path.string();

    {
        auto db = state.db->lock();
        db->prepare("UPDATE facturi_anaf SET pdf_path = ?1 WHERE id = ?2").bind_all(pdf_text, id).execute();
    }
    DownloadResponse out;
    out.success = true;
    out.pdf_path = pdf_text;
    out.xml_path = row.xml_path;
    out.message = std::string(kPdfGenerated);
    return out;
}

}  // namespace quorvane
