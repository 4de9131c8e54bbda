#include "base/erro.h"

namespace zim {

std::string textOfCurrentException() {
    try {
        throw;
    } catch (const erro& e) {
        return e.what();  // the rule's own message, as the user must read it
    } catch (const KeyViolation&) {
        return "Já existe um registro com esta chave.";
    } catch (const RangeError& e) {
        return e.what();  // names the field and its limit
    } catch (const RequiredFieldError& e) {
        return e.what();  // names the empty field
    } catch (const StoreError& e) {
        return std::string("Erro ao acessar os dados do sistema:\r") + e.what();
    } catch (const std::exception& e) {
        return std::string("Erro inesperado:\r") + e.what();
    } catch (...) {
        return "Erro inesperado.";
    }
}

}  // namespace zim
