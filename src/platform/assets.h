#pragma once
// The page's files, stored brotli-compressed inside the program.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora::platform {

struct EmbeddedAsset {
    const char* path;  // from the web root, "/index.html"
    const unsigned char* data;
    std::size_t size;
    std::size_t original_size;
};

// Written by the build (embed tool), sorted by path.
extern const EmbeddedAsset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;

struct Asset {
    std::string mime_type;
    std::string body;
};

// The file at `path` ("/" means "/index.html"), decompressed; nothing for an
// unknown path or a stream that does not decompress.
std::optional<Asset> find_asset(std::string_view path);

std::string mime_type_for(std::string_view path);

}  // namespace zelvora::platform
