#pragma once
#include <QString>
#include <functional>

class IRichPane;
class QLineEdit;
class TResultTable;
class TWebBrowser;

// What the main window's web sheet does with its browser: the address map,
// the page preview and the document-information report. The main window
// calls these from its actions; they never block the UI thread.
namespace WebSheet {

// Builds the address page over the address table (the main window's
// AddressDataSet) and loads it; the number of located addresses is returned.
int ResultsGeolocation(TWebBrowser *browser, const TResultTable &addresses);

// Writes the document-information lines of the document shown in browser
// (or, when it could not be loaded, of the address asked for, with the
// reason) into pane (grey, each followed by a scroll to the end), in their
// order; pane must outlive the lookups.
// The name lookups of the domain run off the UI thread; done runs after the
// last line (also when the browser went away meanwhile: then nothing is
// written).
void WebDocumentSystemInformation(TWebBrowser *browser, IRichPane *pane, std::function<void()> done = {});

// Page preview: puts the default preview address of Services.ini into the
// address box when it is empty, navigates the browser to the box's text and,
// once the document has loaded (or the service time-out has passed), writes
// the document information into pane; then done runs.
void PreviewAddress(TWebBrowser *browser, QLineEdit *addressEdit, IRichPane *pane, std::function<void()> done = {});

} // namespace WebSheet
