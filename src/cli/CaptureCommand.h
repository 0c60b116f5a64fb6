#pragma once

#include "cli/Command.h"

// tessary capture <url|file> -o page.psd [...]: a layered PSD of a page.
extern const Command kCaptureCommand;
int runCaptureCommand(const QStringList& arguments);
