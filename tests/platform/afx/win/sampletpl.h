// The dialog template that only the test module libsampletpl.so holds.
#pragma once

constexpr unsigned IDD_MODULE_ONLY = 7001;
