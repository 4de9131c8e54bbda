#include "base/errors.h"

namespace zim {

std::string textOfStoreFault(StoreFault fault, const std::string& file) {
    const std::string banco = file.empty() ? "O banco de dados do Sistema ZIM" : "O banco de dados " + file;
    switch (fault) {
        case StoreFault::Busy:
            return banco + " está em uso por outro programa.\r"
                           "Aguarde o outro programa terminar o que está fazendo e tente de novo.";
        case StoreFault::DiskFull:
            return "Disco cheio: não há espaço para gravar " + std::string(file.empty() ? "os dados" : file) +
                   ".\rLibere espaço no disco e tente de novo; nada do que já estava gravado foi perdido.";
        case StoreFault::ReadOnly:
            return banco + " não pode ser gravado: o arquivo, a pasta ou o disco está protegido contra gravação.\r"
                           "Verifique as permissões da pasta de dados e se o disco permite gravação.";
        case StoreFault::Damaged:
            return banco + " está danificado e não pode ser aberto.\r"
                           "Não apague o arquivo: guarde uma cópia dele e restaure a última cópia de segurança.";
        case StoreFault::OwnerGone:
            return "Nada foi gravado: o declarante, o mês, o serviço declarado ou a nota a que estes dados "
                   "pertencem foi excluído por outro programa.\r"
                   "Abra o declarante de novo para ver os dados como estão agora.";
        case StoreFault::StillOwned:
            return "A exclusão não foi concluída: outro programa acabou de gravar dados que pertencem a este "
                   "registro.\rExecute a exclusão de novo para concluí-la.";
        case StoreFault::Other: break;
    }
    return {};
}

std::string textOfFailure(const std::exception& e) {
    auto* store = dynamic_cast<const StoreError*>(&e);
    if (!store || store->fault() == StoreFault::Other) return e.what();
    // The fault's own text says what happened and what to do; SQLite's words
    // for it ("database is locked", "FOREIGN KEY constraint failed") would
    // tell the user nothing more.
    return textOfStoreFault(store->fault(), {});
}

std::string textOfCurrentException() {
    try {
        throw;
    } catch (const erro& e) {
        return e.what();  // the rule's own message, as the user must read it
    } catch (const KeyViolation&) {
        return "Já existe um registro com esta chave.";
    } catch (const RangeError& e) {
        return e.what();  // names the field and its limit
    } catch (const ValueTypeError& e) {
        return e.what();  // names the text that is not a number or a date
    } catch (const RequiredFieldError& e) {
        return e.what();  // names the empty field
    } catch (const RowChangedError& e) {
        return e.what();  // says what the other program did and what to do
    } catch (const StoreError& e) {
        if (e.fault() != StoreFault::Other) return textOfFailure(e);
        return std::string("Erro ao acessar os dados do sistema:\r") + e.what();
    } catch (const std::exception& e) {
        return std::string("Erro inesperado:\r") + e.what();
    } catch (...) {
        return "Erro inesperado.";
    }
}

}  // namespace zim
