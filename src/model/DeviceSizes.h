#pragma once

#include <array>
#include <string_view>

// Viewport sizes of common kinds of device, in CSS pixels: the window's size
// presets and the command's --size offer the same four.
struct DeviceSize {
    std::string_view name;
    int width;
    int height;
};

inline constexpr std::array<DeviceSize, 4> kDeviceSizes{{
    {"phone", 390, 844},
    {"tablet", 768, 1024},
    {"laptop", 1440, 900},
    {"desktop", 1920, 1080},
}};

// The device size named `name` (as in kDeviceSizes), or nullptr.
inline constexpr const DeviceSize* deviceSizeNamed(std::string_view name)
{
    for (const DeviceSize& size : kDeviceSizes)
        if (size.name == name) return &size;
    return nullptr;
}
