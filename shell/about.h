// What both programs say of themselves after their version: the copyright
// and the licence, as in the LICENSE file.
#pragma once

#ifndef OV5_VERSION
#define OV5_VERSION "unknown"
#endif

inline constexpr char licence_notice[] =
    "Copyright (C) 2026 the ov5setup authors.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
