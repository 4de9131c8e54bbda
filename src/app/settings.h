#pragma once
// The settings file: sections of key=value lines. Reading keeps every
// section so that writing one key never loses the others.
#include <map>
#include <string>
#include <vector>

namespace zim {

class IniFile {
public:
    // Reads the file; a missing file reads as empty. An unreadable file
    // raises erro with a message that names it.
    explicit IniFile(std::string path);

    std::string read(const std::string& section, const std::string& key) const;  // "" when absent
    void write(const std::string& section, const std::string& key, const std::string& value);
    // Writes the whole file through a temporary file, so a failure never
    // leaves it half written. Raises erro on failure.
    void save() const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    // Keys are found without regard to case but written as first given.
    struct Entry {
        std::string key, value;
    };
    std::map<std::string, std::vector<Entry>> sections_;  // by lower-case section name
    std::map<std::string, std::string> sectionNames_;     // lower-case -> as written
    Entry* find(const std::string& section, const std::string& key);
};

// The introductory notice preference: section mensagem1, key exibir.
std::string LerExibeMensagem1(const IniFile& ini);
void GravarExibeMensagem1(IniFile& ini, const std::string& value);

// The folder a report was last saved in: section relatorios, key pasta.
std::string LerPastaDosRelatorios(const IniFile& ini);
void GravarPastaDosRelatorios(IniFile& ini, const std::string& pasta);

}  // namespace zim
