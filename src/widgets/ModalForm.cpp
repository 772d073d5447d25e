#include "widgets/ModalForm.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

TModalForm::TModalForm(QWidget *parent)
    : QDialog(parent), TOperatorDisplay(this)
{
    SetErrorColor(m_paneColors.Error);
}

bool TModalForm::Execute()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    return exec() == QDialog::Accepted;
}

void TModalForm::SetPaneColors(const TPaneColors &colors)
{
    m_paneColors = colors;
    SetErrorColor(colors.Error);
}

void TModalForm::SetHelpActions(const QList<QAction *> &actions)
{
    if (!m_helpMenu)
        return;
    m_helpMenu->clear();
    m_helpMenu->addActions(actions);
}

QMenu *TModalForm::AddHelpMenu(QMenuBar *bar, const QString &title)
{
    m_helpMenu = bar->addMenu(title);
    return m_helpMenu;
}
