#pragma once
// TfrmExclusao: the progress window of a deletion, shown without blocking.
#include <QDialog>

#include "base/progress.h"

class QProgressBar;

namespace zim {

class TfrmExclusao : public QDialog, public Progress {
    Q_OBJECT
public:
    explicit TfrmExclusao(QWidget* parent);
    QProgressBar* prgExclusao;

    void start(const std::string& caption, int maximum) override;
    void setPosition(int position) override;
    void hideBar() override;
    void finish() override;
};

}  // namespace zim
