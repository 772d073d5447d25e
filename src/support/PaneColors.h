#pragma once
#include "support/OrvikColor.h"

// The colours of the lines the windows write into their panes, one set for
// the whole program. A default-made set holds the colours the program starts
// with; taking over the ping settings replaces the first five (the
// time-stamped debug colour is fixed). Controllers get the set as a value.
struct TPaneColors {
    TColor Results = TColor(160, 160, 164); // summary, geolocation and web-page lines
    TColor Debug = TColor(160, 160, 164);   // ordinary report lines
    TColor Error = TColor(255, 0, 0);       // error lines
    TColor TimeOut = TColor(190, 153, 3);   // time-out lines
    TColor Info = TColor(160, 160, 164);    // whois lines
    TColor StampedDebug = TColor(128, 128, 128); // time-stamped debug lines

    bool operator==(const TPaneColors &) const = default;
};
