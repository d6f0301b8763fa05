// Common controls: the tree view.
#pragma once

#include "windows.h"
