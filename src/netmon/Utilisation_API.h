#pragma once
// The interface table the traffic monitor lists: every interface of the
// kernel, in index order (platform/NetInterfaces.h).
#include "platform/NetInterfaces.h"

inline QList<Platform::TInterfaceRow> ListerInterfaces()
{
    return Platform::listInterfaces();
}
