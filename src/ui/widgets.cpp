/*
 * Builds the widgets the pages share and handles "&" shortcut letters in captions. The builders
 * give labels and buttons a dynamic "role" property (caption, title, hint, primary), which the
 * selectors in wizardStyleSheet match. Buttons also keep their shortcut letter in the "vzMnemonic"
 * property. RadioGroup uses each item's list index as its button id. ImageListBox raises one
 * `chosen` signal for both clicks and key moves.
 */
#include "ui/widgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vz::ui {

QWidget* pageFrame(const char* name) {
    auto* page = new QWidget;
    page->setObjectName(name);
    return page;
}

QLabel* label(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setProperty("role", "caption");
    return l;
}

QLabel* pageTitle(const QString& text, const char* name) {
    auto* l = new QLabel(text);
    if (name) l->setObjectName(name);
    l->setProperty("role", "title");
    l->setWordWrap(true);
    return l;
}

QLabel* hint(const QString& text) {
    auto* l = new QLabel(text);
    l->setProperty("role", "hint");
    l->setWordWrap(true);
    return l;
}

QLabel* fieldCaption(const QString& text, QWidget* field) {
    auto* l = caption(text);
    l->setBuddy(field);
    return l;
}

QPushButton* button(const char* name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // mnemonicOf answers a null QChar when no single "&" is present, so a caption such as "A && B"
    // stores no property.
    if (const QChar letter = mnemonicOf(text); !letter.isNull()) b->setProperty("vzMnemonic", letter);
    // With autoDefault off, a button does not become a dialog's default just by taking the focus,
    // so Enter does not press it.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPushButton* primaryButton(const char* name, const QString& text, QWidget* parent) {
    auto* b = button(name, text, parent);
    b->setProperty("role", "primary");
    return b;
}

QBoxLayout* buttonRow(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right) {
    auto* row = new QHBoxLayout;
    // The stretch takes all spare width, so the `right` widgets sit against the right edge; either
    // list may be empty.
    row->setSpacing(8);
    for (QWidget* w : left) row->addWidget(w);
    row->addStretch(1);
    for (QWidget* w : right) row->addWidget(w);
    return row;
}

RadioGroup::RadioGroup(const char* name, const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i]);
        // The id is the position in `items`, so itemIndex and setItemIndex both speak list
        // indices, and checkedId answers -1 while nothing is checked.
        group_->addButton(radio, i);
        layout->addWidget(radio);
    }
    // idClicked comes only from a click on a button, never from setChecked, which is why
    // setItemIndex does not emit `clicked`.
    connect(group_, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    if (auto* b = group_->button(index)) b->setChecked(true);
}

// Doubles every "&" and puts one "&" before the first character equal to `letter`, ignoring case.
// For example, "Save & Exit" with 'e' becomes "Sav&e && Exit". A null letter only doubles the "&"
// signs.
QString withMnemonic(const QString& caption, QChar letter) {
    QString out;
    bool placed = letter.isNull();
    for (const QChar c : caption) {
        if (c == u'&') {
            out += QStringLiteral("&&");
            continue;
        }
        if (!placed && c.toLower() == letter.toLower()) {
            out += u'&';
            placed = true;
        }
        out += c;
    }
    return out;
}

// An "&" is dropped and the character after it is kept, so "&&" gives "&" and "&Save" gives
// "Save"; a lone "&" at the end stays.
QString withoutMnemonic(const QString& text) {
    QString out;
    for (QString::size_type i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

QChar mnemonicOf(const QString& text) {
    // An "&&" pair is skipped as a whole. In "A && &B" the answer is 'B'; a trailing "&" yields
    // the null QChar.
    for (QString::size_type i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] != u'&') return text[i + 1];
        ++i;
    }
    return {};
}

ImageListBox::ImageListBox(const char* name, QWidget* parent) : QListWidget(parent) {
    setObjectName(name);
    connect(this, &QListWidget::itemClicked, this, &ImageListBox::chosen);
}

void ImageListBox::keyPressEvent(QKeyEvent* event) {
    // Comparing the current index before and after the base handling means only keys that really
    // move the current item emit `chosen`.
    const QModelIndex before = currentIndex();
    QListWidget::keyPressEvent(event);
    if (currentIndex() != before) emit chosen();
}

void makeReadOnly(QWidget* checkBox, bool readOnly) {
    // Mouse events pass through, so clicks cannot toggle the box, and NoFocus keeps Space from
    // toggling it; setChecked from code still works. Passing false always restores StrongFocus.
    checkBox->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    checkBox->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

// The [role=...] and [tone=...] selectors match the dynamic properties that the builders set;
// #LeftPanel, #Page and #dx_seznam match object names.
QString wizardStyleSheet() {
    return QStringLiteral(R"(
QWidget { font-size: 10pt; }
QMainWindow, QDialog { background: #f4f6f9; }
#LeftPanel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1f3b5c, stop:1 #2c5282); }
#LeftPanel QLabel { color: #e8eef6; background: transparent; }
#LeftPanel QLabel[role="caption"] { color: #a9bdd6; font-size: 9pt; }
#LeftPanel QLabel[role="section"] { color: #ffffff; font-weight: bold; font-size: 9pt;
    border-bottom: 1px solid #4a6d98; padding-bottom: 3px; margin-top: 6px; }
#LeftPanel #AppBanner { color: #ffffff; font-size: 20pt; font-weight: bold; }
#LeftPanel #AppBannerSub { color: #c7d6ea; font-size: 9pt; }
#LeftPanel QLabel[tone="alert"] { color: #ffb3b3; }
QLabel[tone="alert"] { color: #c53030; }
#Page { background: #ffffff; border: 1px solid #dde3ea; border-radius: 8px; }
QLabel[role="title"] { font-size: 16pt; font-weight: bold; color: #1f3b5c; }
QLabel[role="hint"] { color: #5b6b7d; }
QLabel[role="caption"] { color: #5b6b7d; }
QLabel[role="value"] { font-weight: bold; color: #1f2933; }
QPushButton { background: #ffffff; border: 1px solid #b8c4d2; border-radius: 5px;
    padding: 6px 14px; min-height: 20px; color: #1f2933; }
QPushButton:hover { background: #eef3f9; border-color: #2c5282; }
QPushButton:pressed { background: #dde7f3; }
QPushButton:disabled { color: #9aa5b1; background: #f1f3f5; border-color: #d5dbe1; }
QPushButton[role="primary"], QPushButton[role="primarytile"] { background: #2c6bd6; color: #ffffff; border: 1px solid #2459b3; font-weight: bold; }
QPushButton[role="primary"]:hover, QPushButton[role="primarytile"]:hover { background: #2459b3; }
QPushButton[role="primary"]:disabled { background: #9db7e3; border-color: #9db7e3; }
QPushButton:focus { border-color: #2c6bd6; }
QPushButton[role="primary"]:focus, QPushButton[role="primarytile"]:focus { background: #1d4fa3; border-color: #0b1f3a; }
QPushButton[role="tile"], QPushButton[role="primarytile"] { text-align: left; padding: 9px 14px; font-size: 10.5pt; }
QGroupBox { border: 1px solid #dde3ea; border-radius: 6px; margin-top: 14px; padding: 10px 8px 8px 8px;
    background: #fafbfc; font-weight: bold; color: #1f3b5c; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }
QGroupBox QLabel, QGroupBox QCheckBox, QGroupBox QRadioButton { font-weight: normal; color: #1f2933; }
QListWidget, QTableWidget, QPlainTextEdit { border: 1px solid #cfd8e3; border-radius: 4px; background: #ffffff;
    selection-background-color: #2c6bd6; selection-color: #ffffff; }
#dx_seznam { border: none; }
QHeaderView::section { background: #eef2f7; border: none; border-right: 1px solid #dde3ea;
    border-bottom: 1px solid #cfd8e3; padding: 4px 6px; font-weight: bold; color: #1f3b5c; }
QLineEdit { border: 1px solid #b8c4d2; border-radius: 4px; padding: 4px 6px; background: #ffffff; }
QLineEdit:focus { border-color: #2c6bd6; background: #fffbe6; }
QLineEdit:disabled { background: rgb(216, 216, 216); color: #5b6b7d; }
QProgressBar { border: 1px solid #b8c4d2; border-radius: 5px; background: #eef2f7; text-align: center; min-height: 20px; }
QProgressBar::chunk { background: #38a169; border-radius: 4px; }
)");
}

}  // namespace vz::ui
