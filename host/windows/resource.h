#pragma once

// Shared by the resource script and the code that loads the program's resources.
#define IDI_APP_ICON 101
