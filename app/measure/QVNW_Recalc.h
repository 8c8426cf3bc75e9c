#pragma once
// The recalculation dialog, created at start so later settings changes can recalculate through it.

#include <QDialog>

namespace qvnw {

class TFRM_Recalc : public QDialog {
    Q_OBJECT
public:
    explicit TFRM_Recalc(QWidget* parent = nullptr);
};

} // namespace qvnw
