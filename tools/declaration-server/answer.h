#pragma once
// What the server answers, before it becomes an HTTP response: a status
// and a text for the user (UTF-8).
#include <string>

namespace zim {

struct Resposta {
    int status = 200;
    std::string texto;
};

}  // namespace zim
