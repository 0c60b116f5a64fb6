#pragma once

#include "model/LayerText.h"

#include <QString>

#include <optional>

// Parses a computed CSS colour ("rgb(r, g, b)", "rgba(r, g, b, a)", also
// the space-separated and percentage forms) into components from 0 to 1.
std::optional<TextColor> parseCssColor(const QString& text);
