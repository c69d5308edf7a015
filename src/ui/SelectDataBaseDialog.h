#pragma once

#include <QDialog>

#include "Document.h"

class QRadioButton;

// "Select Data Base": which database of an "All Code" image a command uses.
// "1-Default Data Base" is preselected; the only button is OK.
class SelectDataBaseDialog : public QDialog {
    Q_OBJECT

public:
    explicit SelectDataBaseDialog(QWidget* parent = nullptr);
    cf::DatabaseArea Choice() const;
    void SetChoice(cf::DatabaseArea area);

private:
    QRadioButton* m_default;
    QRadioButton* m_user;
};
