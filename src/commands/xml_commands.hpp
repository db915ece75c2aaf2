#pragma once

// The e-invoice file of an invoice: `generate_xml` (declared with the other invoice commands) writes
// it; these helpers name and place it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane {

// The invoice's series text with every "\", "/" and ":" replaced by "_", then "_", its number and
// ".xml": always one name inside the folder (A/B and 3 give A_B_3.xml, ..\x gives .._x_3.xml). A name past
// 255 bytes has its series part cut on a character boundary; the number and ".xml" stay whole.
std::string invoice_xml_file_name(std::string_view seria, std::int64_t numar);

// The name used instead when another invoice already owns invoice_xml_file_name's file (series "FA/26", "FA_26"
// and "FA:26" all give FA_26_1.xml): that name with "-id" and the invoice's id before ".xml". Stable for the
// invoice, owned by no other one (the id is unique), and never equal to a plain name, whose last "_" is followed
// by the number alone.
std::string invoice_xml_own_file_name(std::string_view seria, std::int64_t numar, std::int64_t id);

// The folder of one company's e-invoices: the application folder's "xml" folder, then the company id.
// Companies get folders of their own because their series and numbers are independent: in one shared
// folder two companies' invoices FCT 1 would overwrite each other's file.
std::filesystem::path invoice_xml_dir(std::int64_t firma_id);

}  // namespace quorvane
