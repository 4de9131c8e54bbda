#include "base/progress.h"

#include <ostream>

namespace zim {

void TerminalProgress::start(const std::string& caption, int maximum) {
    endLine();
    caption_ = caption;
    maximum_ = maximum;
    position_ = 0;
    draw();
}

void TerminalProgress::setPosition(int position) {
    position_ = position;
    draw();
}

void TerminalProgress::hideBar() { endLine(); }

void TerminalProgress::finish() {
    endLine();
    caption_.clear();
}

void TerminalProgress::endLine() {
    if (lineOpen_) out_ << '\n' << std::flush;
    lineOpen_ = false;
}

void TerminalProgress::draw() {
    // A position before any caption (a service deleted on its own) has no
    // line to belong to.
    if (!isTerminal_ || caption_.empty()) return;
    out_ << '\r' << caption_ << ' ' << position_ << '/' << maximum_ << std::flush;
    lineOpen_ = true;
}

}  // namespace zim
