#include "support/Orvik_Net.h"

namespace Orvik_Net {

IRichPane *SelectedResultMemo = nullptr;

TColor ResultsFontColor(160, 160, 164);
TColor DebugFontColor(160, 160, 164);
TColor ErrorFontColor(255, 0, 0);

} // namespace Orvik_Net
