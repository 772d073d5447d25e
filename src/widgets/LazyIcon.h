#pragma once
// An icon of the style's standard set that is loaded the first time it is
// drawn: the style reads several picture files for each standard icon, which
// would otherwise all be read while a window is being built. The icon comes
// from the given style, else from the application's style of the moment.
#include <QIcon>
#include <QStyle>

QIcon LazyStandardIcon(QStyle::StandardPixmap which, QStyle *from = nullptr);
