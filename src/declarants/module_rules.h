#pragma once
// The rules of the main data module that belong to declarants and months,
// attached once the module exists: the register tab's entries follow the
// declarant view, a month under regime M needs its reduction, and the report
// query of months gets its calculated fields.
#include <memory>
#include <string>

namespace zim {

class AppSession;
class Tdtm;

void AnexaRegrasDoModulo(Tdtm& dtm);

// The main data module on a database file, with its rules attached. Every
// program and test builds it through here.
std::unique_ptr<Tdtm> CriaTdtm(const std::string& databasePath, AppSession& session);

}  // namespace zim
