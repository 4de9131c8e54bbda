#pragma once
// A report on screen: Qt's print preview of the laid-out pages, whose
// toolbar prints them and, with the added "Salvar PDF" button, saves them as
// a PDF file.
#include <string>

class QWidget;

namespace zim {

struct Relatorio;

// "Salvar PDF" proposes the report's file name (declarant, month and
// report) in the folder a report was last saved in, or the user's documents
// folder while none was; the program keeps that folder in its settings file.
void VisualizaRelatorio(const Relatorio& relatorio, QWidget* parent);

// The folder remembered, empty while no report was saved.
std::string PastaDosRelatorios();
void DefinePastaDosRelatorios(const std::string& pasta);

}  // namespace zim
