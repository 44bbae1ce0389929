/*
 * Checks that a recorded game put into a web link's fragment comes back equal, and that a link
 * without a usable game gives an error text in place of a recording. gameLink and gameOfLink are
 * run against each other on recordings that kept() reads from disk. packed() wraps arbitrary bytes
 * with zlib and base64url, which lets a test reach the checks that come after decoding.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "recording/RecordingFiles.h"
#include "sharing/GameLink.h"

namespace tarven {
namespace {

// TARVEN_KEPT_REPLAYS must be defined by the build as the directory's path. A failed read is noted
// with EXPECT, since ASSERT cannot be used in a function that returns a value, and the caller goes
// on with an empty Recording.
Recording kept(const std::string& name) {
    RecordingOrError read = readRecordingFile(std::string(TARVEN_KEPT_REPLAYS) + "/" + name + ".tarven");
    EXPECT_TRUE(read.recording) << read.error;
    return read.recording.value_or(Recording{});
}

TEST(GameLink, EveryKeptGameComesBackFromItsLinkAsItWas) {
    for (const char* name : {"whole-game-banner", "yellow-wins-banner", "steady-heavy", "bursts-type-ahead", "shop-escape"}) {
        SCOPED_TRACE(name);
        const Recording game = kept(name);
        const std::string link = gameLink("https://tarven.example/", game);
        EXPECT_TRUE(link.starts_with("https://tarven.example/#game="));
        EXPECT_EQ(link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 29),
                  std::string::npos);
        const LinkedGame back = gameOfLink(link);
        ASSERT_TRUE(back.recording) << back.error;
        EXPECT_EQ(*back.recording, game);
        // Whatever follows the game in the fragment is left alone.
        EXPECT_TRUE(gameOfLink(link + "&from=1:05").recording);
    }
}

TEST(GameLink, Base64UrlBothWays) {
    // The last pair reaches both special characters: the bits of fb ff split into 62, 63 and 60,
    // which are '-', '_' and '8'.
    const struct {
        std::string bytes, text;
    } cases[] = {{"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"\xfb\xff", "-_8"}};
    for (const auto& c : cases) {
        EXPECT_EQ(toBase64Url(c.bytes), c.text);
        EXPECT_EQ(fromBase64Url(c.text), c.bytes);
    }
    // A single character carries six bits, too few for a byte. The others hold padding, a space,
    // or the '+' and '/' of ordinary base64.
    for (const char* bad : {"Z", "Zm9v=", "Zm+v", "Zm/v", "Zm v"}) EXPECT_FALSE(fromBase64Url(bad)) << bad;
}

std::string packed(const std::string& bytes) {
    // compressBound gives the most room the result can need; compress2 then sets size to the
    // length it used, and the resize cuts the rest off.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), 9);
    out.resize(size);
    return toBase64Url(out);
}

TEST(GameLink, ADamagedOrForeignLinkIsToldInWords) {
    const std::string good = gameLink("https://tarven.example/", kept("whole-game-banner"));
    const struct {
        std::string link, says;
    } cases[] = {
        {"https://tarven.example/", "the link holds no game"},
        {"https://tarven.example/?room=ABCD", "the link holds no game"},
        {"https://tarven.example/#game=", "not base64url"},
        {"https://tarven.example/#game=<script>alert(1)</script>", "not base64url"},
        {good.substr(0, good.size() - 6), "does not unpack"},
        {"https://tarven.example/#game=" + packed("hello, not a game\n"), "the link's game is damaged"},
        // A small link that unpacks to more than any game: refused, not unpacked whole.
        {"https://tarven.example/#game=" + packed(std::string(40u << 20, 'a')), "does not unpack"},
    };
    for (const auto& c : cases) {
        const LinkedGame got = gameOfLink(c.link);
        EXPECT_FALSE(got.recording) << c.link.substr(0, 80);
        EXPECT_NE(got.error.find(c.says), std::string::npos) << got.error;
    }
}

TEST(GameLink, TheRelaysPage) {
    // The scheme changes from ws to http and the port stays; in the next line the path "/play" is
    // dropped.
    EXPECT_EQ(pageOfRelay("ws://example.org:7437"), "http://example.org:7437/");
    EXPECT_EQ(pageOfRelay("wss://example.org/play"), "https://example.org/");
}

}  // namespace
}  // namespace tarven
