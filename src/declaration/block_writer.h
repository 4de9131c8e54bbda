#pragma once
// The lines of a declaration file handed over in blocks to a second thread,
// which adds them to the trailer digest and writes them out while the next
// block is being built from the store: the month's rows are read and encoded
// on one core, digested and written on the other.
#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "declaration/digest.h"

namespace zim {

class EscritorEmBlocos {
public:
    // `grava` writes bytes out (on the second thread) and throws on failure.
    explicit EscritorEmBlocos(std::function<void(std::string_view)> grava);
    // Stops the thread; lines not yet written are dropped (the caller is
    // unwinding from a failure).
    ~EscritorEmBlocos();
    EscritorEmBlocos(const EscritorEmBlocos&) = delete;
    EscritorEmBlocos& operator=(const EscritorEmBlocos&) = delete;

    // One line, appended to the block by `monta(buffer)`, without its line
    // end (CR LF is added here). A throw from `monta` leaves no part of the
    // line behind.
    template <class Monta>
        requires std::invocable<const Monta&, std::string&>
    void linha(const Monta& monta) {
        std::string& bytes = atual_.bytes;
        const size_t inicio = bytes.size();
        try {
            monta(bytes);
        } catch (...) {
            bytes.resize(inicio);
            throw;
        }
        atual_.fins.push_back(bytes.size());
        bytes += "\r\n";
        if (bytes.size() >= kTamanhoBloco) entrega();
    }
    void linha(std::string_view pronta) {
        linha([&](std::string& s) { s += pronta; });
    }

    // Waits until every line is digested and written and gives the trailer
    // digest; a failure of the second thread is thrown here (or by the
    // next `linha` that hands a block over).
    std::string conclui();

private:
    static constexpr size_t kTamanhoBloco = 1 << 18;
    static constexpr size_t kBlocosEmEspera = 4;  // bounds the memory in flight

    struct Bloco {
        std::string bytes;
        std::vector<size_t> fins;  // where each line's text ends (its CR LF follows)
    };

    void entrega();
    void trabalha();

    std::function<void(std::string_view)> grava_;
    DigestoArquivo digesto_;  // only the second thread touches it until conclui
    Bloco atual_;

    std::mutex mutex_;
    std::condition_variable mudou_;
    std::deque<Bloco> fila_;
    // Written blocks come back emptied, their memory kept: the next ones are
    // built without allocating and touching fresh pages.
    std::vector<Bloco> livres_;
    bool fim_ = false;       // no more blocks will come
    bool ocupado_ = false;   // the thread holds a block
    std::exception_ptr falha_;
    std::thread thread_;
};

}  // namespace zim
