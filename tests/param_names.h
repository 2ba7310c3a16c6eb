// Names for the cases of a parameterised suite that stay the same from
// build to build, so that ctest -R can pick one: a case type gets a PrintTo
// that writes its name (letters, digits and underscores only), and the
// suite is instantiated with ::testing::PrintToStringParamName(), which
// names each case by it. Without a PrintTo, ctest's names hold the case's
// raw bytes, a string's address among them.
#pragma once
#include <string>

// A number as a test name may hold it: "12", "Minus7".
inline std::string numberName(long n) {
    return n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n);
}

// Two corners as a name: "From1_7To3_9".
inline std::string cornersName(long x1, long y1, long x2, long y2) {
    return "From" + numberName(x1) + "_" + numberName(y1) + "To" + numberName(x2) + "_" +
           numberName(y2);
}
