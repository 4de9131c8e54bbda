/*
 * Loads a text file of [section] headers and key=value lines into entries grouped under
 * lower-cased section names, keeping each section's spelling as first seen. Lookups through find
 * ignore the case of both section and key, so read and write agree on which entry a name means.
 * write changes an existing entry in place or appends a new one. save writes every section with
 * CRLF line ends into a sibling temporary file and renames it over the original.
 */
#include "app/settings.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/errors.h"

namespace zim {

namespace {
std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}
}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    std::error_code ec;
    // If the existence check fails, the file counts as missing: the object starts empty and only
    // save creates the file.
    if (!std::filesystem::exists(path_, ec)) return;
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        throw erro("Não foi possível ler o arquivo de configurações " + path_ + ": " + std::strerror(errno) +
                   ".\rVerifique as permissões do arquivo.");
    }
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // The map key is lower-cased and emplace keeps the first spelling seen; indexing
            // sections_ lets even an empty section survive a save.
            section = lower(trim(line.substr(1, line.size() - 2)));
            sectionNames_.emplace(section, trim(line.substr(1, line.size() - 2)));
            sections_[section];
            continue;
        }
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Only the first '=' splits the line, so "a = b=c" gives key "a" and value "b=c".
        std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        // A key repeated in a section, in any case, keeps its first spelling and takes the last
        // value.
        if (Entry* e = find(section, key)) e->value = value;
        else sections_[section].push_back({key, value});
    }
    // Only bad() is an error here; the fail and eof bits that end the getline loop are expected.
    if (in.bad()) throw erro("Não foi possível ler o arquivo de configurações " + path_ + ".");
}

IniFile::Entry* IniFile::find(const std::string& section, const std::string& key) {
    auto s = sections_.find(lower(section));
    if (s == sections_.end()) return nullptr;
    for (auto& e : s->second)
        if (lower(e.key) == lower(key)) return &e;
    return nullptr;
}

std::string IniFile::read(const std::string& section, const std::string& key) const {
    Entry* e = const_cast<IniFile*>(this)->find(section, key);
    return e ? e->value : std::string();
}

void IniFile::write(const std::string& section, const std::string& key, const std::string& value) {
    sectionNames_.emplace(lower(section), section);
    if (Entry* e = find(section, key)) e->value = value;
    else sections_[lower(section)].push_back({key, value});
}

void IniFile::save() const {
    std::ostringstream out;
    for (const auto& [name, keys] : sections_) {
        if (name.empty() && keys.empty()) continue;
        auto shown = sectionNames_.find(name);
        out << '[' << (shown == sectionNames_.end() ? name : shown->second) << "]\r\n";
        for (const auto& e : keys) out << e.key << '=' << e.value << "\r\n";
        out << "\r\n";
    }
    std::string tmp = path_ + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << out.str();
        // The flush makes buffered write errors show in the stream state checked next.
        f.flush();
        if (!f) {
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            throw erro("Não foi possível gravar o arquivo de configurações " + path_ + ".");
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path_, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        throw erro("Não foi possível gravar o arquivo de configurações " + path_ + ".");
    }
}

std::string LerExibeMensagem1(const IniFile& ini) { return ini.read("mensagem1", "exibir"); }

void GravarExibeMensagem1(IniFile& ini, const std::string& value) { ini.write("mensagem1", "exibir", value); }

std::string LerPastaDosRelatorios(const IniFile& ini) { return ini.read("relatorios", "pasta"); }

void GravarPastaDosRelatorios(IniFile& ini, const std::string& pasta) { ini.write("relatorios", "pasta", pasta); }

}  // namespace zim
