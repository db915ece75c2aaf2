/*
 * Posts the XML to the converter and checks the answer twice, first its status and then its
 * leading bytes, so that a success status with an error text in the body still ends as an
 * exception.
 */
#include "services/anaf/anaf_transform.hpp"

#include "core/app_error.hpp"
#include "services/http/http.hpp"
#include "services/http/service_hosts.hpp"

namespace quorvane {

namespace {

constexpr std::size_t kExcerptBytes = 500;

std::string excerpt(const std::string& body) {
    // The cut at the byte limit may split a multi-byte character, which utf8_lossy then replaces.
    return http::utf8_lossy(std::string_view(body).substr(0, kExcerptBytes));
}

}  // namespace

std::string transform_xml_to_pdf(std::string_view xml) {
    http::Request request;
    request.method = "POST";
    request.url = anaf_public_base_url() + std::string(kTransformPath);
    request.headers.push_back({"Content-Type", "text/plain"});
    request.body = std::string(xml);
    http::Response response = http::send(request);
    if (!response.success()) {
        throw AppError::custom("PDF transform failed (" + response.status_text() + "): " + excerpt(response.body));
    }
    if (response.body.size() < 4 || response.body.compare(0, 4, "%PDF") != 0) {
        throw AppError::custom("ANAF nu a returnat PDF: " + excerpt(response.body));
    }
    // A member of a local is not moved implicitly on return; without std::move the PDF would be
    // copied.
    return std::move(response.body);
}

}  // namespace quorvane
