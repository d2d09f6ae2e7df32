#pragma once

class QWidget;

namespace vz::ui {

// Each page of `PageInstal` and the left panel, with every control named by its given name.
QWidget* buildLeftPanel();
QWidget* buildTab_Uvod();
QWidget* buildTab_Vyber();
QWidget* buildTab_Uzivatele();
QWidget* buildTab_Krok1();
QWidget* buildTab_UvodzZemo();

}  // namespace vz::ui
