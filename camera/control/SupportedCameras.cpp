/*
 * Decides from a device's INQUIRY data whether it is a camera, and gives its model name.
 * ProductIdentification cuts the text out of the raw bytes; IsSupportedCamera then looks in it for
 * the identifiers of the registry lists through ListMatches, and ModelName shortens it.
 */
#include "control/SupportedCameras.h"

#include "registry/Registry.h"

namespace vt::qevora {

bool ListMatches(std::string_view list, std::string_view productId)
{
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos)
            end = list.size();
        const std::string_view piece = list.substr(start, end - start);
        if (!piece.empty() && productId.find(piece) != std::string_view::npos)
            return true;
        // For "AB,CD" (size 5) the pieces start at 0 and 3; after the last one start becomes 6,
        // past the size, and the loop ends.
        start = end + 1;
    }
    return false;
}

bool IsSupportedCamera(std::string_view productId)
{
    for (auto hive : {reg::Hive::CurrentUser, reg::Hive::LocalMachine}) {
        auto list = reg::GetString(hive, kSupportedCameraKey, kSupportedCameraValue);
        // The value is read as a zero-terminated text.
        if (list && ListMatches(std::string_view(*list).substr(0, list->find('\0')), productId))
            return true;
    }
    return false;
}

std::string ProductIdentification(const std::array<std::uint8_t, 36>& inquiry)
{
    std::string id;
    for (std::size_t i = 16; i < 32 && inquiry[i]; ++i)
        id += static_cast<char>(inquiry[i]);
    return id;
}

std::string ModelName(std::string_view productId)
{
    bool seenNonBlank = false;
    for (std::size_t i = 0; i < productId.size(); ++i) {
        if (productId[i] != ' ')
            seenNonBlank = true;
        else if (seenNonBlank)
            return std::string(productId.substr(0, i));
    }
    return std::string(productId);
}

}  // namespace vt::qevora
