#pragma once
// A drop-down list that tells when the user enters it (focus or opening),
// so its owner can rebuild the items just before they are seen. With no item
// chosen, Enter chooses the first.
#include <QComboBox>
#include <functional>

namespace zim {

class ListaComEntrada : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> aoEntrar;
    void showPopup() override;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace zim
