/*
 * Tries six to nine significant digits and keeps the first text that reads back as the same float.
 */
#include "app/TidyFloat.h"

#include <cstdio>
#include <cstdlib>

double TidyFloat(float value) {
    char text[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return std::strtod(text, nullptr);
}
