#pragma once
// An icon of the style's standard set that is loaded the first time it is
// drawn: the style reads several picture files for each standard icon, which
// would otherwise all be read while a window is being built.
#include <QIcon>
#include <QStyle>

QIcon LazyStandardIcon(QStyle::StandardPixmap which);
