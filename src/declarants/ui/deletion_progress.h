#pragma once
// TfrmExclusao: the progress window of a deletion, shown without blocking.
#include <QDialog>

#include "declarants/deletion.h"

class QProgressBar;

namespace zim {

class TfrmExclusao : public QDialog, public ProgressoExclusao {
    Q_OBJECT
public:
    explicit TfrmExclusao(QWidget* parent);
    QProgressBar* prgExclusao;

    void mostra(const std::string& caption) override;
    void posicao(int position) override;
    void escondeBarra() override;
    void fecha() override;
};

}  // namespace zim
