#pragma once

// The fixed texts written before any work is done.

#include <string_view>

// The banner, "\n## Program scansift (version 1.0.0) ##\n", is kBanner of
// run/version.h: it carries the version of project().

// The usage screen, ending with its empty line.
extern const std::string_view kUsageText;

// The licence notice (GNU GPL version 2 or later), lines indented by three blanks.
extern const std::string_view kLicenceText;
