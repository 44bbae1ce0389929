// Signed seat tokens, and the key file they are signed with.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.h"
#include "relay/SeatKeyFile.h"
#include "relay/SeatSigner.h"

namespace tarven::relay {
namespace {

using online::Role;

// One token is taken through each way it can be read: by its own signer, by a second signer built
// from an equal key, and then with room, text or key changed one at a time.
TEST(SeatSigner, ATokenHoldsItsSeatInItsRoomUnderItsKeyAlone) {
    const SeatSigner signer(std::string(32, 'k'));
    const SignedSeat guest{Role::Guest, 3};
    const std::string token = signer.token("K7M2QXR", guest);
    EXPECT_EQ(token.size(), net::kTokenLength);
    EXPECT_EQ(signer.check("K7M2QXR", token), guest);
    // Another relay of the fleet, with the same key, knows it too.
    EXPECT_EQ(SeatSigner(std::string(32, 'k')).check("K7M2QXR", token), guest);

    std::string tampered = token;
    // Swapping to a digit that differs from the present one guarantees a change: a last '0'
    // becomes '1', and anything else becomes '0'.
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    std::string otherSeat = token;
    otherSeat[1] = otherSeat[1] == '3' ? '4' : '3';  // another giving, the HMAC of the old one
    const struct {
        const char* what;
        std::string code, token;
        const SeatSigner* signer;
    } refused[] = {
        {"another room", "K7M2QXS", token, &signer},
        {"a changed digit", "K7M2QXR", tampered, &signer},
        {"another seat claimed", "K7M2QXR", otherSeat, &signer},
        {"too short", "K7M2QXR", token.substr(1), &signer},
        {"not hex", "K7M2QXR", std::string(32, 'z'), &signer},
        {"empty", "K7M2QXR", "", &signer},
    };
    // A refusal is an empty optional, not an exception, even for an empty or malformed token.
    for (const auto& c : refused) EXPECT_EQ(c.signer->check(c.code, c.token), std::nullopt) << c.what;
    EXPECT_EQ(SeatSigner(std::string(32, 'x')).check("K7M2QXR", token), std::nullopt) << "another key";
    // Room and giving are equal here, so the role alone has to make the tokens differ.
    EXPECT_NE(signer.token("K7M2QXR", {Role::Maker, 0}), signer.token("K7M2QXR", {Role::Guest, 0}));
    EXPECT_THROW(SeatSigner("short"), std::invalid_argument);
}

TEST(SeatKeyFile, IsMadeOnceForTheRelayAloneAndReadBackAfter) {
    test::TempFolder folder;
    const std::string path = (folder.path() / "seat.key").string();
    const std::string made = seatKeyFrom(path);
    EXPECT_EQ(made.size(), 32u);
    struct stat status {};
    // Asserted, since the mode below means nothing if stat failed to fill the struct.
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // none for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(seatKeyFrom(path), made) << "a restart signs with the same key";

    const std::string shortKey = (folder.path() / "short.key").string();
    // The temporary stream closes at the end of this statement, so the nine characters are in the
    // file before it is read.
    std::ofstream(shortKey) << "too short";
    chmod(shortKey.c_str(), 0600);
    EXPECT_THROW(seatKeyFrom(shortKey), std::runtime_error);
    // The parent folder must already exist; a missing one makes the call throw.
    EXPECT_THROW(seatKeyFrom((folder.path() / "no-folder" / "seat.key").string()), std::runtime_error);
}

}  // namespace
}  // namespace tarven::relay
