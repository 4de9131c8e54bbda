/*
 * Finds the program's folder once per process and builds the settings, data and database paths on
 * it; also cuts money values to whole centavos through their 15-digit text, so binary noise cannot
 * cost a centavo.
 */
#include "base/globals.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "base/format.h"

namespace zim {

const std::string& DiretorioSistema() {
    // The folder is computed on the first call and kept, so a later change to ZIM_DIR is not seen.
    static const std::string dir = [] {
        std::filesystem::path p;
        if (const char* env = std::getenv("ZIM_DIR"); env && *env) {
            p = std::filesystem::absolute(env);
        } else {
            std::error_code ec;
            auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
            p = ec ? std::filesystem::current_path() : exe.parent_path();
        }
        std::string s = p.lexically_normal().string();
        if (s.empty() || s.back() != '/') s += '/';
        return s;
    }();
    return dir;
}

std::string ArquivoConfiguracao() { return DiretorioSistema() + "zim.INI"; }
std::string PastaDados() { return DiretorioSistema() + "DB_ZIM/"; }
std::string ArquivoBancoDados() { return PastaDados() + "zim.db"; }

double TruncaValor(double value) {
    double cents = value * 100;
    std::string text = plainNumber(cents, 15);
    // 0.29 * 100 is 28.999999999999996, which prints as "29" at 15 digits and stays 29 centavos; a
    // text in exponent form is cut with trunc instead.
    if (text.find('e') != std::string::npos) return std::trunc(cents) / 100;
    if (auto dot = text.find('.'); dot != std::string::npos) text.erase(dot);
    return parsePlainNumber(text).value_or(0) / 100;
}

}  // namespace zim
