/*
 * Works out, once, the program's base folder and builds the configuration file, data folder and
 * database paths from it. It also cuts money values down to whole cents.
 */
#include "app/globals.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace zim {

const std::string& DiretorioSistema() {
    // Computed on the first call and kept for the rest of the process. It uses ZIM_DIR when set
    // and non-empty, otherwise the executable's folder, and falls back to the working directory if
    // /proc/self/exe cannot be read. The result always ends in '/'.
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
    char buf[64];
    // Printing with %.15g rounds away binary noise: 0.29*100 is 28.999999999999996, which prints
    // as "29" and gives back 0.29 instead of 0.28. Cutting the text at the '.' truncates toward
    // zero, and exponent forms fall back to std::trunc.
    std::snprintf(buf, sizeof buf, "%.15g", cents);
    std::string_view text(buf);
    if (text.find('e') != std::string_view::npos) return std::trunc(cents) / 100;
    if (auto dot = text.find('.'); dot != std::string_view::npos) text = text.substr(0, dot);
    return std::strtod(std::string(text).c_str(), nullptr) / 100;
}

}  // namespace zim
