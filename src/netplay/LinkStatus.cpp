/*
 * Decides from a key's owners which machine may press it.
 */
#include "netplay/LinkStatus.h"

#include "input/Bindings.h"

namespace tarven::net {

// Bars only a key that is Green's alone.
bool hostMayPress(const std::string& key) {
    const KeyOwners owners = ownersOf(key);
    return !owners.green || owners.yellow || owners.neither;
}

// A key with no owner fails here, unlike above.
bool guestMayPress(const std::string& key) {
    const KeyOwners owners = ownersOf(key);
    return owners.green || owners.neither;
}

}  // namespace tarven::net
