#include "picture.hpp"

namespace tug {

std::optional<Picture> DecodePng(std::span<const std::uint8_t>) { return std::nullopt; }

std::optional<Picture> LoadPicture(std::string_view) { return std::nullopt; }

}  // namespace tug
