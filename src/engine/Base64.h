#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// Standard base64 (RFC 4648, with "=" padding) as the DevTools protocol
// sends binary data; nothing when the text is not base64.
std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text);
