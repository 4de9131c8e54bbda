#pragma once
// Where long work (deletions, imports, analysis) tells how far it got: a
// caption, a bar with a maximum and a position, and whether the user asked to
// stop. The base class does nothing and never asks to stop, for callers with
// nothing to show.
#include <iosfwd>
#include <string>

namespace zim {

class Progress {
public:
    virtual ~Progress() = default;
    // Shows the caption and the bar at 0 of `maximum`.
    virtual void start(const std::string& /*caption*/, int /*maximum*/) {}
    virtual void setPosition(int /*position*/) {}
    // Hides the bar; the caption stays until finish().
    virtual void hideBar() {}
    // The work is over, successfully or not.
    virtual void finish() {}
    // Asked only where the work can stop safely; true stops it there.
    virtual bool cancelled() { return false; }
};

// A progress line on a terminal, rewritten in place ("\r<caption> 3/4") and
// ended with a newline when the bar is hidden or the work finishes, so a
// message that follows starts on a line of its own; a later position starts
// a new line. Writes nothing when the stream is not a terminal, so
// redirected output stays clean.
class TerminalProgress : public Progress {
public:
    TerminalProgress(std::ostream& out, bool isTerminal) : out_(out), isTerminal_(isTerminal) {}

    void start(const std::string& caption, int maximum) override;
    void setPosition(int position) override;
    void hideBar() override;
    void finish() override;

private:
    void draw();
    void endLine();

    std::ostream& out_;
    const bool isTerminal_;
    std::string caption_;
    int maximum_ = 0;
    int position_ = 0;
    bool lineOpen_ = false;
};

}  // namespace zim
