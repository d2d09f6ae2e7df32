/*
 * A top-level window kept above the others, holding one plain text memo to which each addLine call
 * appends a line. Lines never wrap and both scroll bars always show.
 */
#include "ui/debug_window.h"

#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace vz::ui {

DebugWindow::DebugWindow() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), memo_(new QPlainTextEdit) {
    setObjectName("Tfrm_pis");
    setWindowTitle(QString::fromUtf8("Ladící okno"));
    memo_->setObjectName("Memo1");
    memo_->setAccessibleName(windowTitle());
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo_);
    resize(225, 282);
    // Closing the main window ends the program also while this window is open.
    setAttribute(Qt::WA_QuitOnClose, false);
}

void DebugWindow::addLine(const QString& line) { memo_->appendPlainText(line); }

void DebugWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (const QScreen* s = screen()) {
        const QRect area = s->geometry();
        // The whole screen's geometry is used, not the available area, so the window may cover a
        // taskbar; a 1080-high screen and a 320-high frame put its top at 760.
        move(area.left(), area.top() + area.height() - frameGeometry().height());
    }
}

}  // namespace vz::ui
