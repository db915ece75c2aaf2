#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "core/app_error.hpp"
#include "services/files/file_read.hpp"
#include "services/import/spreadsheet/sheet_area.hpp"
#include "services/import/spreadsheet/spreadsheet_import.hpp"

namespace quorvane {

using namespace spreadsheet;

namespace {

std::string freexl_error_text(int code) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return "file not found or not readable";
        case FREEXL_INSUFFICIENT_MEMORY:
            return "insufficient memory";
        case FREEXL_INVALID_CFBF_HEADER:
            return "not an Excel 97-2003 workbook (invalid compound file header)";
        case FREEXL_CFBF_READ_ERROR:
            return "read error in the compound file";
        case FREEXL_CFBF_SEEK_ERROR:
            return "seek error in the compound file";
        case FREEXL_CFBF_INVALID_SIGNATURE:
            return "invalid compound file signature";
        case FREEXL_CFBF_INVALID_SECTOR_SIZE:
            return "invalid compound file sector size";
        case FREEXL_CFBF_EMPTY_FAT_CHAIN:
            return "empty allocation chain in the compound file";
        case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
            return "invalid allocation entry in the compound file";
        case FREEXL_BIFF_INVALID_BOF:
            return "invalid workbook record";
        case FREEXL_BIFF_INVALID_SST:
            return "invalid shared string table";
        case FREEXL_BIFF_ILLEGAL_SST_INDEX:
            return "invalid shared string index";
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            return "the file holds no workbook";
        case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
            return "no such worksheet";
        case FREEXL_INVALID_CHARACTER:
            return "a text is not valid in its declared character set";
        case FREEXL_UNSUPPORTED_CHARSET:
            return "unsupported character set";
        case FREEXL_ILLEGAL_CELL_ROW_COL:
            return "cell outside the sheet";
        case FREEXL_ILLEGAL_RK_VALUE:
            return "invalid number record";
        case FREEXL_INVALID_MINI_STREAM:
            return "invalid mini stream";
        case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
            return "invalid mini allocation entry";
        case FREEXL_CRAFTED_FILE:
            return "damaged or crafted file";
        default:
            return "error " + std::to_string(code);
    }
}

// FreeXL is entered only through these calls, each made with inputs checked to be valid: the handle its open
// gave and that is still open, a sheet it listed, a cell inside the dimensions it gave, places for its
// answers. A fault that begins inside FreeXL under one of these calls is the library's own with a workbook
// it cannot read (the fuzz smoke run counts such faults as contained by the reading process, and only
// these); a call that would break the rules is a fault of ours and stops the process here.
class XlsCalls {
public:
    XlsCalls() = default;
    XlsCalls(const XlsCalls&) = delete;
    XlsCalls& operator=(const XlsCalls&) = delete;
    ~XlsCalls() {
        if (handle_ != nullptr) freexl_close(handle_);
    }

    [[gnu::noinline]] int open(const char* path) {
        expect(handle_ == nullptr && path != nullptr);
        int rc = freexl_open(path, &handle_);
        return kept(rc);
    }
    bool opened() const { return handle_ != nullptr; }
    [[gnu::noinline]] int info(unsigned short what, unsigned int* out) {
        expect(handle_ != nullptr && out != nullptr);
        int rc = freexl_get_info(handle_, what, out);
        if (rc == FREEXL_OK && what == FREEXL_BIFF_SHEET_COUNT) sheets_ = *out;
        return kept(rc);
    }
    [[gnu::noinline]] int select_sheet(unsigned short index) {
        expect(handle_ != nullptr && index < sheets_);
        int rc = freexl_select_active_worksheet(handle_, index);
        selected_ = rc == FREEXL_OK;
        return kept(rc);
    }
    [[gnu::noinline]] int dimensions(unsigned int* rows, unsigned short* cols) {
        expect(handle_ != nullptr && selected_ && rows != nullptr && cols != nullptr);
        int rc = freexl_worksheet_dimensions(handle_, rows, cols);
        if (rc == FREEXL_OK) {
            rows_ = *rows;
            cols_ = *cols;
        }
        return kept(rc);
    }
    [[gnu::noinline]] int cell(unsigned int row, unsigned short col, FreeXL_CellValue* value) {
        expect(handle_ != nullptr && row < rows_ && col < cols_ && value != nullptr);
        int rc = freexl_get_cell_value(handle_, row, col, value);
        return kept(rc);
    }

private:
    static void expect(bool valid) {
        if (!valid) __builtin_trap();
    }
    // Keeps this frame under the library's on the stack: a call in tail position would leave none.
    static int kept(int rc) {
        asm volatile("" ::: "memory");
        return rc;
    }

    const void* handle_ = nullptr;
    unsigned int sheets_ = 0;
    bool selected_ = false;
    unsigned int rows_ = 0;
    unsigned short cols_ = 0;
};

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The serial day number of a date and/or time text that the XLS reader gives ("YYYY-MM-DD",
// "YYYY-MM-DD HH:MM:SS", "HH:MM:SS").
std::optional<double> serial_of(const char* text, int type, bool date1904) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    double days = 0;
    if (type == FREEXL_CELL_TIME) {
        if (std::sscanf(text, "%d:%d:%d", &h, &mi, &s) != 3) return std::nullopt;
    } else {
        int got = type == FREEXL_CELL_DATE ? std::sscanf(text, "%d-%d-%d", &y, &mo, &d)
                                           : std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
        if (got != (type == FREEXL_CELL_DATE ? 3 : 6) || mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
        std::int64_t day = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
        std::int64_t base = date1904 ? days_from_civil(1904, 1, 1) : days_from_civil(1899, 12, 30);
        days = static_cast<double>(day - base);
        // The 1900 system counts a 29 February 1900 that never was: serials before March 1900 are one less.
        if (!date1904 && days < 61) days -= 1;
    }
    return days + (h * 3600.0 + mi * 60.0 + s) / 86400.0;
}

}  // namespace

namespace {

// Reads the workbook open on `fd` (FreeXL takes a path: the descriptor's own, so that it reads the file that
// was checked). The texts of shared-string cells are kept once each: FreeXL answers them with one pointer
// per string.
SheetArea read_xls_sheet_in_process(int fd) {
    XlsCalls xls;
    const std::string own_path = "/proc/self/fd/" + std::to_string(fd);
    int rc = xls.open(own_path.c_str());
    if (rc != FREEXL_OK) cannot_open(freexl_error_text(rc));
    // FreeXL gives up on some records (an empty text cell, for one) by answering success without a handle.
    if (!xls.opened()) cannot_open("the workbook's records could not be read");

    unsigned int sheet_count = 0;
    if (xls.info(FREEXL_BIFF_SHEET_COUNT, &sheet_count) != FREEXL_OK || sheet_count == 0) {
        throw AppError::custom("No sheets found");
    }
    unsigned int date_mode = FREEXL_BIFF_DATEMODE_1900;
    xls.info(FREEXL_BIFF_DATEMODE, &date_mode);
    bool date1904 = date_mode == FREEXL_BIFF_DATEMODE_1904;

    if ((rc = xls.select_sheet(0)) != FREEXL_OK) cannot_read_sheet(freexl_error_text(rc));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if ((rc = xls.dimensions(&rows, &cols)) != FREEXL_OK) cannot_read_sheet(freexl_error_text(rc));

    AreaBuilder area;
    std::map<const char*, std::shared_ptr<const std::string>> texts;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if ((rc = xls.cell(r, c, &v)) != FREEXL_OK) cannot_read_sheet(freexl_error_text(rc));
            SheetCell cell;
            switch (v.type) {
                case FREEXL_CELL_INT:
                    cell.kind = CellKind::Int;
                    cell.integer = v.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.kind = CellKind::Number;
                    cell.number = v.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT: {
                    cell.kind = CellKind::Text;
                    const char* text = v.value.text_value != nullptr ? v.value.text_value : "";
                    auto& shared = texts[text];
                    if (!shared) shared = std::make_shared<const std::string>(text);
                    cell.text = shared;
                    break;
                }
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    auto serial =
                        v.value.text_value != nullptr ? serial_of(v.value.text_value, v.type, date1904) : std::nullopt;
                    if (!serial) {
                        cell = SheetCell::of_text(
                            "data " + quoted_text(v.value.text_value != nullptr ? v.value.text_value : "") +
                                " nu se poate citi.",
                            CellKind::Unreadable);
                        break;
                    }
                    cell.kind = CellKind::DateTime;
                    cell.number = *serial;
                    break;
                }
                default:
                    continue;  // no value
            }
            area.put(r + 1, static_cast<std::uint32_t>(c) + 1, std::move(cell));
        }
    }
    return std::move(area).build();
}

// The area travels from the reading process to the caller as length-prefixed fields.
void put_u64(std::string& out, std::uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

// Each distinct text travels once, in a table before the rows; a cell names its text by its place there (0 for
// none), so that one text shown by many cells does not grow the message.
std::string encode_area(const SheetArea& area) {
    std::map<const std::string*, std::uint64_t> places;
    std::string table;
    for (const auto& row : area.rows) {
        for (const auto& c : row.cells) {
            if (c.text && places.emplace(c.text.get(), places.size() + 1).second) {
                put_u64(table, c.text->size());
                table += *c.text;
            }
        }
    }
    std::string out;
    put_u64(out, places.size());
    out += table;
    put_u64(out, area.width);
    put_u64(out, area.first_column);
    put_u64(out, area.rows.size());
    for (const auto& row : area.rows) {
        put_u64(out, row.number);
        put_u64(out, row.cells.size());
        for (const auto& c : row.cells) {
            out += static_cast<char>(c.kind);
            put_u64(out, static_cast<std::uint64_t>(c.integer));
            std::uint64_t bits = 0;
            std::memcpy(&bits, &c.number, sizeof bits);
            put_u64(out, bits);
            out += static_cast<char>(c.boolean ? 1 : 0);
            put_u64(out, c.text ? places.at(c.text.get()) : 0);
        }
    }
    return out;
}

class Decoder {
public:
    explicit Decoder(std::string_view in) : in_(in) {}
    std::uint64_t u64() {
        std::uint64_t v = 0;
        take(sizeof v, &v);
        return v;
    }
    char byte() {
        char c = 0;
        take(1, &c);
        return c;
    }
    // A count of items of at least `item_bytes` each, refused when the rest of the message cannot hold them.
    std::size_t count(std::size_t item_bytes) {
        std::uint64_t n = u64();
        if (n > (in_.size() - at_) / item_bytes) throw std::out_of_range("area");
        return static_cast<std::size_t>(n);
    }
    std::string text(std::size_t n) {
        if (n > in_.size() - at_) throw std::out_of_range("area");
        std::string t(in_.substr(at_, n));
        at_ += n;
        return t;
    }

private:
    void take(std::size_t n, void* out) {
        if (n > in_.size() - at_) throw std::out_of_range("area");
        std::memcpy(out, in_.data() + at_, n);
        at_ += n;
    }
    std::string_view in_;
    std::size_t at_ = 0;
};

SheetArea decode_area(std::string_view in) {
    Decoder d(in);
    std::vector<std::shared_ptr<const std::string>> texts(d.count(8));
    for (auto& t : texts) t = std::make_shared<const std::string>(d.text(d.u64()));
    SheetArea area;
    area.width = d.u64();
    area.first_column = static_cast<std::uint32_t>(d.u64());
    area.rows.resize(d.count(16));
    for (auto& row : area.rows) {
        row.number = static_cast<std::uint32_t>(d.u64());
        row.cells.resize(d.count(26));
        for (auto& c : row.cells) {
            c.kind = static_cast<CellKind>(d.byte());
            c.integer = static_cast<std::int64_t>(d.u64());
            std::uint64_t bits = d.u64();
            std::memcpy(&c.number, &bits, sizeof bits);
            c.boolean = d.byte() != 0;
            std::uint64_t place = d.u64();
            if (place > texts.size()) throw std::out_of_range("area");
            if (place > 0) c.text = texts[place - 1];
        }
    }
    return area;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

constexpr int kXlsReadLimitMs = 120000;

}  // namespace

// FreeXL reads past its own buffers on some damaged workbooks (a fuzzed file made it read 8 KiB beyond a
// stack buffer). It therefore runs in a child process: a workbook that crashes or hangs it costs that
// child, never the program, and reads nothing of the program's memory but what the child was forked with.
namespace spreadsheet {

SheetArea read_xls_file(FileHandle file) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw AppError::io(system_message(errno));
    pid_t pid = ::fork();
    if (pid < 0) {
        int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw AppError::io(system_message(err));
    }
    if (pid == 0) {
        ::close(fds[0]);
        // What the library might print about the workbook is of no use to the user.
        int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null_fd >= 0) ::dup2(null_fd, STDERR_FILENO);
        std::string message;
        try {
            message = "O" + encode_area(read_xls_sheet_in_process(file.get()));
        } catch (const AppError& e) {
            message = "E" + e.display();
        } catch (...) {
            message.clear();
        }
        write_all(fds[1], message);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string message;
    char buf[1 << 16];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kXlsReadLimitMs);
    bool timed_out = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timed_out = ready == 0;
            break;
        }
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        message.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (timed_out) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!clean || message.empty()) cannot_open("the workbook is damaged (its reader stopped on it)");
    if (message[0] == 'E') throw AppError::custom(message.substr(1));
    try {
        return decode_area(std::string_view(message).substr(1));
    } catch (const std::out_of_range&) {
        cannot_open("the workbook is damaged (its reader stopped on it)");
    }
}

}  // namespace spreadsheet

SheetArea read_xls_sheet(const std::string& path) { return read_xls_file(open_workbook(path)); }

}  // namespace quorvane
