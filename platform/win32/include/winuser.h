// The window system: windows, messages, dialogs, controls and message boxes.
#pragma once

#include "windows.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
