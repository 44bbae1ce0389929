#pragma once
#include <string>
#include <string_view>
#include <utility>

#include "secrets/Secrets.h"

namespace tarven::secrets {

// The secret that holds a seat in a game: whoever shows it takes the seat (back), the two
// compared in constant time. A seat is free until its token is given; a seat given out
// elsewhere (by a relay before it restarted) is held by a token this end does not know,
// which nothing shown matches until its holder has proven its seat some other way.
class SeatToken {
public:
    SeatToken() = default;
    explicit SeatToken(std::string token) : token_(std::move(token)) {}
    static SeatToken unknown() {
        SeatToken seat;
        seat.unknown_ = true;
        return seat;
    }

    bool free() const { return token_.empty() && !unknown_; }
    bool isUnknown() const { return unknown_; }
    // `shown` is this seat's token: never for a free seat, or one whose token is unknown.
    bool heldBy(std::string_view shown) const { return !token_.empty() && sameSecret(shown, token_); }
    // The token, to give to the seat's holder; empty while there is none known.
    const std::string& text() const { return token_; }

private:
    std::string token_;
    bool unknown_ = false;
};

}  // namespace tarven::secrets
