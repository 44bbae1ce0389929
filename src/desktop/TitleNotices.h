#pragma once
#include <limits>
#include <string>

namespace tarven {

// What the window's title says: the program's name, the standing status after it (what a
// network game is doing, say), and for a couple of seconds the notice of one of the
// machine's keys over that; last, whoever the computer plays, which the title always
// says: "Tarven: volume 80 % — the computer plays Green, normal". No SDL here: the window
// shows what this says.
class TitleNotices {
public:
    static constexpr double kNoticeSeconds = 2.0;

    // Shows over the status, and over the notice before it, from `now` on.
    void notice(const std::string& text, double now, double seconds = kNoticeSeconds);
    // The notice showing goes before its time, for the status.
    void endNotice() { noticeEnds_ = -std::numeric_limits<double>::infinity(); }
    // Empty: none.
    void setStatus(const std::string& text);
    // Who plays, when the computer does; empty: people.
    void setPlayers(const std::string& text) { players_ = text; }
    std::string title(double now) const;

private:
    std::string status_;
    std::string players_;
    std::string notice_;
    double noticeEnds_ = -std::numeric_limits<double>::infinity();
};

}  // namespace tarven
