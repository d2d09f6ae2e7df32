#include "ui/log_viewer.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/widgets.h"

namespace vz::ui {

LogViewer::LogViewer(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName("TFrm_log");
    setWindowTitle("Log");
    setModal(true);
    auto* memo = new QPlainTextEdit;
    memo->setObjectName("Memo1");
    memo->setAccessibleName(windowTitle());
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the close button instead of typing into the log.
    memo->setTabChangesFocus(true);
    memo->setPlainText(text);
    auto* close = button("B_Zavrit", QString::fromUtf8("&Zavřít"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(memo, 1);
    auto* buttons = buttonRow({}, {close});
    buttons->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(buttons);
    resize(854, 601);
    // The end of the log is what the operator looks for after a run.
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
}

}  // namespace vz::ui
