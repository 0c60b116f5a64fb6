#pragma once

#include "cli/Command.h"

// tessary screenshot <url|file> -o page.png [--width 1024] [--height 768|full]
//                    [--scale 1|2] [--browser PATH]
// Loads the page in the browser and writes one flat PNG of it.
int runScreenshotCommand(const QStringList& arguments);
extern const Command kScreenshotCommand;
