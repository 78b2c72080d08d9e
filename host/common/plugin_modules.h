#pragma once

#include "runtime/include/tavrin_runtime.h"

// Registers the eight plugin modules with a running engine, in their fixed
// order, each under its own registrar name. Must run before the first frame.
void RegisterPluginModules(TavrinEngine* engine);
