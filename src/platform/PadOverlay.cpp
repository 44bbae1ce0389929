/*
 * Translates pad key strings into overlay actions by comparing them with the keys padKey builds
 * for both slots, so the strings are never parsed here.
 */
#include "platform/PadOverlay.h"

#include <array>
#include <utility>

#include "platform/PadButtons.h"

namespace tarven {

namespace {

bool isButton(const std::string& key, PadButton button) {
    return key == padKey(PadSlot::First, button) || key == padKey(PadSlot::Second, button);
}

}  // namespace

std::optional<OverlayKey> overlayKeyOfPad(const std::string& key) {
    static constexpr std::array<std::pair<PadButton, OverlayKey>, 8> kButtons{{
        {PadButton::Up, OverlayKey::Up}, {PadButton::Down, OverlayKey::Down}, {PadButton::Left, OverlayKey::Left},
        {PadButton::Right, OverlayKey::Right}, {PadButton::South, OverlayKey::Enter}, {PadButton::East, OverlayKey::Close},
        {PadButton::Back, OverlayKey::Close}, {PadButton::RightShoulder, OverlayKey::NextPage},
    }};
    // East and Back both give Close. A key matching no entry, Start's included, falls through to
    // nullopt, leaving Start to isPadStart.
    for (const auto& [button, overlayKey] : kButtons) {
        if (isButton(key, button)) return overlayKey;
    }
    return std::nullopt;
}

bool isPadStart(const std::string& key) { return isButton(key, PadButton::Start); }

}  // namespace tarven
