#include "services/files/zip_extract.hpp"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/app_error.hpp"
#include "services/files/atomic_write.hpp"
#include "services/files/file_names.hpp"
#include "services/files/file_read.hpp"
#include "services/files/staged_file.hpp"
#include "services/http/http.hpp"

namespace quorvane {

namespace {

struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The entry's name as path components below the folder, or none when the name must not be written: a
// NUL, an absolute name (leading separator: root, UNC or device prefix; a drive letter), a climb above the
// folder at any point, or a name that names the folder itself or a folder (trailing separator).
std::optional<std::vector<std::string>> safe_components(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    if (is_separator(name.front()) || is_separator(name.back())) return std::nullopt;
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return std::nullopt;
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= name.size()) {
        std::size_t j = i;
        while (j < name.size() && !is_separator(name[j])) ++j;
        std::string_view part = name.substr(i, j - i);
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        i = j + 1;
    }
    if (parts.empty()) return std::nullopt;
    return parts;
}

// Entries that a Unix archiver marked as something other than a regular file (a link, a folder, a device).
bool is_special_entry(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
    if (opsys != ZIP_OPSYS_UNIX) return false;
    const auto mode = static_cast<mode_t>(attributes >> 16);
    const auto type = mode & S_IFMT;
    return type != 0 && type != S_IFREG;
}

}  // namespace

ExtractedFiles extract_zip_to_folder(const std::filesystem::path& archive_path, const std::filesystem::path& folder,
                                     const ArchiveOwner& owner) {
    // Opened without waiting and judged on what was opened: a FIFO put in the archive's place is refused, never
    // waited on.
    FileHandle file = open_regular_file(archive_path);
    int open_error = 0;
    zip_t* raw = zip_fdopen(file.get(), ZIP_RDONLY, &open_error);
    if (raw) file.release();  // the archive has taken it over
    if (!raw) {
        zip_error_t error;
        zip_error_init_with_code(&error, open_error);
        std::string message = zip_error_strerror(&error);
        const int system_error = zip_error_code_system(&error);
        zip_error_fini(&error);
        if (open_error == ZIP_ER_OPEN || open_error == ZIP_ER_NOENT || open_error == ZIP_ER_READ)
            throw AppError::io(system_error != 0 ? system_message(system_error) : message);
        throw AppError::zip(message);
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(raw);

    const zip_int64_t listed = zip_get_num_entries(archive.get(), 0);
    const zip_uint64_t count =
        std::min<zip_uint64_t>(listed < 0 ? 0 : static_cast<zip_uint64_t>(listed), kMaxZipEntries);
    std::size_t total = 0;

    struct Staged {
        std::unique_ptr<StagedFile> file;
        std::filesystem::path target;
        std::string lowered;
    };
    std::vector<Staged> staged;
    // Where the entries go, to refuse an archive whose entries would land on one another: two of one name, or a
    // file and a folder of one name. Either would leave the archive half in place, or one entry silently lost.
    std::set<std::filesystem::path> files, folders;
    auto collision = [&](const std::filesystem::path& target, bool same_name) {
        const std::string name = http::utf8_lossy(target.lexically_relative(folder).string());
        return AppError::custom(std::string(kArchiveRefused) +
                                (same_name ? "două intrări au același nume, „" + name + "”."
                                           : "„" + name + "” este în ea și fișier, și dosar."));
    };
    auto too_large = [&](const std::string& name) {
        return AppError::custom(std::string(kArchiveRefused) + "fișierul „" + http::utf8_lossy(name) + "” depășește " +
                                http::megabytes_text(kMaxZipEntryBytes) + ".");
    };
    auto too_large_together = [] {
        return AppError::custom(std::string(kArchiveRefused) + "fișierele ei depășesc împreună " +
                                http::megabytes_text(kMaxZipTotalBytes) + ".");
    };

    for (zip_uint64_t index = 0; index < count; ++index) {
        std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), index, 0));
        if (!entry) throw AppError::zip(zip_strerror(archive.get()));

        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !st.name) continue;
        const std::string name = st.name;

        auto components = safe_components(name);
        if (!components || is_special_entry(archive.get(), index)) continue;
        const std::string lowered = ascii_lower(http::utf8_lossy(name));
        if (lowered.find("semnatura") != std::string::npos) continue;
        if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxZipEntryBytes) throw too_large(name);
        if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxZipTotalBytes - total) throw too_large_together();

        // The message's own entries keep their names; any other is kept apart.
        std::filesystem::path target = folder;
        const std::string& first = components->front();
        const std::string stem = first.substr(0, first.rfind('.'));
        const bool own =
            components->size() == 1 && std::find(owner.names.begin(), owner.names.end(), stem) != owner.names.end();
        if (!own) target /= fit_file_name(owner.apart);
        for (const auto& part : *components) target /= fit_file_name(part);
        if (files.contains(target)) throw collision(target, true);
        if (folders.contains(target)) throw collision(target, false);
        for (auto up = target.parent_path(); up != folder && up.has_relative_path(); up = up.parent_path()) {
            if (files.contains(up)) throw collision(up, false);
            folders.insert(up);
        }
        files.insert(target);

        auto out = std::make_unique<StagedFile>(folder);
        std::vector<char> buffer(64 * 1024);
        std::size_t written = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
            if (n < 0) throw AppError::io(zip_file_strerror(entry.get()));
            if (n == 0) break;
            written += static_cast<std::size_t>(n);
            // Judged on what really inflates, whatever the entry declared.
            if (written > kMaxZipEntryBytes) throw too_large(name);
            if (written > kMaxZipTotalBytes - total) throw too_large_together();
            out->write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        }
        out->finish();
        total += written;
        staged.push_back({std::move(out), std::move(target), lowered});
    }

    // The whole archive is read: its folders are made, then its files go into place, so that a folder that cannot be
    // made leaves no file of it behind.
    for (const auto& s : staged) {
        std::error_code ec;
        std::filesystem::create_directories(s.target.parent_path(), ec);
        if (ec) throw AppError::io(system_message(ec.value()));
    }
    ExtractedFiles result;
    for (auto& s : staged) {
        s.file->place(s.target);
        const std::string written = http::utf8_lossy(s.target.string());
        if (s.lowered.ends_with(".xml"))
            result.xml_path = written;
        else if (s.lowered.ends_with(".pdf"))
            result.pdf_path = written;
    }
    return result;
}

}  // namespace quorvane
