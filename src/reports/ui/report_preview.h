#pragma once
// A report on screen: Qt's print preview of the laid-out pages, whose
// toolbar prints them and, with the added "Salvar PDF" button, saves them as
// a PDF file.
class QWidget;

namespace zim {

struct Relatorio;

void VisualizaRelatorio(const Relatorio& relatorio, QWidget* parent);

}  // namespace zim
