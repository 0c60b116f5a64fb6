#pragma once

#include "model/BlendMode.h"

#include <QString>

// The blend mode of a computed CSS mix-blend-mode value; unknown values are
// Normal.
BlendMode blendModeFromCss(const QString& value);
