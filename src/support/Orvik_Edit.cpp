#include "support/Orvik_Edit.h"

namespace Orvik_Edit {

IRichPane *SelectedEditingMemo = nullptr;
IRichPane *SelectedDebugMemo = nullptr;

TColor DebugFontColor(128, 128, 128);
TColor InfoFontColor(160, 160, 164);
TColor TimeOutFontColor(190, 153, 3);

} // namespace Orvik_Edit
