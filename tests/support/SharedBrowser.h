#pragma once

#include "engine/Browser.h"

// The one browser of a test binary: started before the first test, stopped
// after the last. Throws when it could not be started (the environment has
// already reported why).
Browser& sharedBrowser();
