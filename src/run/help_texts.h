#pragma once

// The fixed texts written before any work is done.

#include <string_view>

// "\n## Program scansift (version 18. 1. 2017) ##\n"
inline constexpr std::string_view kBanner = "\n## Program scansift (version 18. 1. 2017) ##\n";

// The usage screen, ending with its empty line.
extern const std::string_view kUsageText;

// The licence notice (GNU GPL version 2 or later), lines indented by three blanks.
extern const std::string_view kLicenceText;
