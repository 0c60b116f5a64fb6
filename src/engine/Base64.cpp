/*
 * Decodes standard base64 with a table built at compile time, which maps each alphabet character
 * to its 6-bit value and every other byte to kInvalid. Each complete quad of 4 characters gives 3
 * bytes, and a padded last quad gives 1 or 2.
 */
#include "engine/Base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr uint8_t kInvalid = 0xff;

constexpr std::array<uint8_t, 256> makeTable()
{
    std::array<uint8_t, 256> table{};
    for (auto& v : table) v = kInvalid;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}

constexpr std::array<uint8_t, 256> kTable = makeTable();

} // namespace

std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text)
{
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
    // Example: 8 characters ending in "==" give padding 2, a 4-byte output, one full quad and a
    // padded quad writing one byte. Empty text passes the length check and gives an empty vector.
    std::vector<unsigned char> out(text.size() / 4 * 3 - padding);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t fullQuads = (text.size() / 4) - (padding ? 1 : 0);
    unsigned char* o = out.data();
    for (std::size_t q = 0; q < fullQuads; ++q, in += 4) {
        const uint32_t a = kTable[in[0]], b = kTable[in[1]], c = kTable[in[2]], d = kTable[in[3]];
        // Valid values stay below 64 while kInvalid has the top two bits set, so the mask rejects
        // any non-alphabet character, including '=' before the end.
        if ((a | b | c | d) == kInvalid || ((a | b | c | d) & 0xc0)) return std::nullopt;
        const uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        o[0] = uint8_t(v >> 16);
        o[1] = uint8_t(v >> 8);
        o[2] = uint8_t(v);
        o += 3;
    }
    if (padding) {
        const uint32_t a = kTable[in[0]], b = kTable[in[1]];
        // With two '=' the third character is padding and contributes no bits.
        const uint32_t c = padding == 1 ? kTable[in[2]] : 0;
        if ((a | b | c) & 0xc0) return std::nullopt;
        const uint32_t v = (a << 18) | (b << 12) | (c << 6);
        *o++ = uint8_t(v >> 16);
        if (padding == 1) *o++ = uint8_t(v >> 8);
    }
    return out;
}
