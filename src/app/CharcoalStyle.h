#pragma once
class QApplication;

// Applies the visual style "Charcoal Dark Slate": Fusion with a dark palette
// and a small style sheet. Returns false (leaving the default look) when the
// Fusion style is not available.
bool ApplyCharcoalDarkSlate(QApplication &app);
